#pragma once
// The psql command files of an update run ("csche.cmd", "csche2.cmd").
//
// A command file holds an empty first line and one psql command line, and is run by the
// system's shell. Every folder, file and connection value in it is quoted, so a folder
// with a blank or a quote still works; the password is never written into it: psql gets
// it through PGPASSWORD in its environment.

#include "app/Settings.h"

#include <string>
#include <vector>

namespace kelm {

// One word for /bin/sh: single-quoted, inner single quotes escaped.
std::string ShellQuote(const std::string &word);

// One value of a libpq keyword=value connection string: single-quoted, with backslash and
// single quote escaped.
std::string ConnInfoValue(const std::string &value);

// The libpq connection string of the settings' server and user, with database DBNAME when
// it is not empty. It never holds the password.
std::string ServerConnInfo(const TKelmSettings &settings, const std::string &dbname);

// The psql command line that runs SCRIPT_FILES, in their order, against database DBNAME,
// stopping at the first error (ON_ERROR_STOP: psql then ends with a failure). With
// SINGLE_TRANSACTION all the files run in one transaction, so a failure leaves the database
// as it was (not for a file that creates or drops databases). Every call names its
// database: without one psql would take the user's name for it. Throws
// std::invalid_argument when DBNAME is empty.
std::string PsqlCommandLine(const TKelmSettings &settings, const std::vector<std::string> &scriptFiles,
                            const std::string &dbname, bool singleTransaction = false);
std::string PsqlCommandLine(const TKelmSettings &settings, const std::string &scriptFile,
                            const std::string &dbname, bool singleTransaction = false);

// Writes a command file afresh, for its owner only (kCommandFileMode; see WorkFiles.h): an
// empty first line and COMMAND_LINE, each ending with a line break. Throws
// std::runtime_error when the file cannot be written.
void WriteCommandFile(const std::string &path, const std::string &commandLine);

// The shell command that runs the command file at PATH.
std::string CommandFileInvocation(const std::string &path);

} // namespace kelm
