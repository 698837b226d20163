#pragma once
// The SQL scripts the program carries inside itself ("chuan", "chuantbl", "func" and the
// merge block "qupdchuan"), and where a run takes them from.

#include <cstddef>
#include <optional>
#include <string>

namespace kelm {

struct CarriedResource {
  const char *name;
  const unsigned char *data;
  std::size_t size;
};

// Generated at build time; ends with an entry whose name is null.
extern const CarriedResource kCarriedResources[];

// The bytes of the carried script NAME, or nothing when the program does not carry it.
std::optional<std::string> CarriedScript(const std::string &name);

// The bytes of script NAME: from DIR/NAME.sql when DIR is given, else the carried one.
// Throws std::runtime_error naming the script when it cannot be had.
std::string LoadScript(const std::string &name, const std::string &dir);

// NAME as an identifier in a psql script: always in double quotes, its double quotes
// doubled, so psql neither splits it, nor folds its case, nor replaces ":variables" in it.
// NAME must hold no control character (a line break would end the line; see
// SettingsRefusal in Settings.h).
std::string PsqlIdent(const std::string &name);

// The psql meta-command that switches a script to database NAME on the same server as the
// same user: "\connect -reuse-previous=on" with a connection string holding only the
// database, quoted as a psql argument. A bare name would be read as a connection string
// when it holds an "=", and so could name another server.
std::string PsqlConnectLine(const std::string &name);

// The reference dump DUMP made to recreate database DATABASE in place of "chuan": its
// "DROP DATABASE IF EXISTS chuan;", "CREATE DATABASE chuan ..." and "\connect chuan" lines
// name DATABASE instead (PsqlIdent, PsqlConnectLine). Other lines are kept byte for byte.
std::string RetargetReferenceDump(const std::string &dump, const std::string &database);

} // namespace kelm
