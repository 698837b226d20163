/*
 * Finds SQL scripts either in the program's carried resource table or in a folder, quotes names
 * for psql, and rewrites the reference dump so it builds a chosen database instead of chuan.
 * RetargetReferenceDump splits the dump into lines, passes each one to RetargetLine, and then puts
 * back the line endings it found.
 */
#include "app/CarriedScripts.h"

#include "app/CommandFiles.h"

#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace kelm {

std::optional<std::string> CarriedScript(const std::string &name) {
  // Scans until the terminating entry with a null name; the first entry whose name matches wins.
  for (const CarriedResource *r = kCarriedResources; r->name; ++r)
    if (name == r->name)
      return std::string(reinterpret_cast<const char *>(r->data), r->size);
  return std::nullopt;
}

std::string LoadScript(const std::string &name, const std::string &dir) {
  if (dir.empty()) {
    if (auto bytes = CarriedScript(name))
      return *bytes;
    throw std::runtime_error("Resource " + name + " not found");
  }
  const std::string path = dir + "/" + name + ".sql";
  std::ifstream in(path, std::ios::binary);
  if (!in)
    throw std::runtime_error("Cannot open file " + path);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

std::string PsqlIdent(const std::string &name) {
  std::string quoted = "\"";
  for (char c : name) {
    // An inner double quote is doubled, so a"b becomes "a""b".
    if (c == '"')
      quoted += '"';
    quoted += c;
  }
  return quoted + "\"";
}

std::string PsqlConnectLine(const std::string &name) {
  return "\\connect -reuse-previous=on " + PsqlIdent("dbname=" + ConnInfoValue(name));
}

namespace {

// LINE (without its line break) with the reference database's name replaced, or itself.
std::string RetargetLine(const std::string &line, const std::string &database) {
  static const std::string kDrop = "DROP DATABASE IF EXISTS chuan;";
  static const std::string kCreate = "CREATE DATABASE chuan ";
  static const std::string kConnect = "\\connect chuan";
  if (line == kDrop)
    return "DROP DATABASE IF EXISTS " + PsqlIdent(database) + ";";
  // rfind at position 0 is a prefix test; the rest of the line after the old name, such as its
  // options, is kept.
  if (line.rfind(kCreate, 0) == 0)
    return "CREATE DATABASE " + PsqlIdent(database) + " " + line.substr(kCreate.size());
  if (line == kConnect)
    return PsqlConnectLine(database);
  return line;
}

} // namespace

std::string RetargetReferenceDump(const std::string &dump, const std::string &database) {
  std::string out;
  out.reserve(dump.size() + 64);
  size_t start = 0;
  while (start < dump.size()) {
    size_t end = dump.find('\n', start);
    const size_t next = end == std::string::npos ? dump.size() : end + 1;
    if (end == std::string::npos)
      end = dump.size();
    // A CR before the LF is kept out of the matched line and copied back with the break, so CRLF
    // dumps still match: for "x\r\n" at start 0, end is 2, the line is "x", and "\r\n" is
    // appended.
    const bool cr = end > start && dump[end - 1] == '\r';
    const std::string line = dump.substr(start, end - start - (cr ? 1 : 0));
    out += RetargetLine(line, database);
    out.append(dump, end - (cr ? 1 : 0), next - (end - (cr ? 1 : 0)));
    start = next;
  }
  return out;
}

} // namespace kelm
