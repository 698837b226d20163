#include "app/CommandFiles.h"

#include <fstream>
#include <stdexcept>

namespace kelm {

std::string ShellQuote(const std::string &word) {
  std::string out = "'";
  for (char c : word) {
    if (c == '\'')
      out += "'\\''";
    else
      out += c;
  }
  return out + "'";
}

std::string ConnInfoValue(const std::string &value) {
  std::string out = "'";
  for (char c : value) {
    if (c == '\'' || c == '\\')
      out += '\\';
    out += c;
  }
  return out + "'";
}

std::string ServerConnInfo(const TKelmSettings &settings, const std::string &dbname) {
  std::string conn;
  auto add = [&conn](const char *key, const std::string &value) {
    if (value.empty())
      return;
    if (!conn.empty())
      conn += ' ';
    conn += key;
    conn += '=';
    conn += ConnInfoValue(value);
  };
  add("dbname", dbname);
  add("user", settings.User);
  add("host", settings.Host);
  add("port", settings.Port);
  return conn;
}

std::string PsqlCommandLine(const TKelmSettings &settings, const std::string &scriptFile,
                            const std::string &dbname, bool singleTransaction) {
  std::string line = ShellQuote(settings.PsqlPath.empty() ? "psql" : settings.PsqlPath);
  line += " -X -v ON_ERROR_STOP=1";
  if (singleTransaction)
    line += " -1";
  line += " -f " + ShellQuote(scriptFile);
  line += " " + ShellQuote(ServerConnInfo(settings, dbname));
  return line;
}

void WriteCommandFile(const std::string &path, const std::string &commandLine) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << "\n" << commandLine << "\n";
  out.close();
  if (!out)
    throw std::runtime_error("Cannot write file " + path);
}

std::string CommandFileInvocation(const std::string &path) { return "/bin/sh " + ShellQuote(path); }

} // namespace kelm
