/*
 * Builds the shell and libpq quoting used in psql command files, assembles psql command lines from
 * settings, and writes and invokes those files through /bin/sh. PsqlCommandLine quotes each script
 * path, and the whole connection string, as one shell word each.
 */
#include "app/CommandFiles.h"

#include "app/WorkFiles.h"

#include <stdexcept>

namespace kelm {

std::string ShellQuote(const std::string &word) {
  std::string out = "'";
  for (char c : word) {
    // A single quote cannot be escaped inside single quotes, so this closes the quoted run, adds
    // an escaped quote and reopens it: it's becomes 'it'\''s'.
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
    // Empty values are left out, so libpq falls back to its own default for that keyword; the
    // pairs are separated by one blank.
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

std::string PsqlCommandLine(const TKelmSettings &settings, const std::vector<std::string> &scriptFiles,
                            const std::string &dbname, bool singleTransaction) {
  if (dbname.empty())
    throw std::invalid_argument("a psql command line needs the name of its database");
  std::string line = ShellQuote(settings.PsqlPath.empty() ? "psql" : settings.PsqlPath);
  // -X skips the user's psqlrc, so only the given files run.
  line += " -X -v ON_ERROR_STOP=1";
  if (singleTransaction)
    line += " -1";
  for (const std::string &scriptFile : scriptFiles)
    line += " -f " + ShellQuote(scriptFile);
  line += " " + ShellQuote(ServerConnInfo(settings, dbname));
  return line;
}

std::string PsqlCommandLine(const TKelmSettings &settings, const std::string &scriptFile,
                            const std::string &dbname, bool singleTransaction) {
  return PsqlCommandLine(settings, std::vector<std::string>{scriptFile}, dbname, singleTransaction);
}

void WriteCommandFile(const std::string &path, const std::string &commandLine) {
  WriteFreshFile(path, "\n" + commandLine + "\n", kCommandFileMode);
}

std::string CommandFileInvocation(const std::string &path) { return "/bin/sh " + ShellQuote(path); }

} // namespace kelm
