#pragma once
// Settings of an update run, shared by the dialog and the command line.

#include <string>

namespace kelm {

// The password the program uses when no other is given. It is the same for both
// databases; PGPASSWORD overrides it.
inline constexpr const char *kBuiltInPassword = "1";

struct TKelmSettings {
  std::string Host = "127.0.0.1";
  std::string Port;            // empty: libpq's default (PGPORT, else 5432)
  std::string User = "postgres";
  std::string Password = kBuiltInPassword;
  std::string ReferenceDb = "chuan";
  std::string TargetDb = "varnok";
  std::string WorkDir;         // with a trailing '/'; default: the executable's folder
  std::string ScriptsDir;      // empty: the carried scripts
  std::string PsqlPath;        // resolved psql program, empty when none was found
  int ConnectTimeout = 10;     // seconds to wait for the server to answer a connect (0: no limit)
  int LockTimeout = 5;         // seconds a change-script statement may wait for a lock (0: no limit)
  // The schema stage applies the change script in its online form (app/OnlineApply.h),
  // letting the target's writers go on; a script that rewrites a table is then refused.
  bool OnlineApply = false;

  // The defaults of this process: the work folder is the executable's folder and the
  // password is taken from PGPASSWORD when that is set.
  static TKelmSettings Defaults();

  // The psql beneath the work folder (X64/bin/psql) when present, else psql on PATH;
  // empty when neither exists.
  std::string FindPsql() const;
  // Where the run expects the bundled psql: WorkDir + "X64/bin/psql".
  std::string BundledPsqlPath() const;
};

// Why an update run must not start with SETTINGS, or empty when it may. Checked before
// anything runs:
// - the reference and the target name the same database (the run drops and recreates the
//   reference, so it would wipe the target), or the reference names one of the server's
//   own databases ("postgres", "template0", "template1");
// - a database name, the user or the host is empty (the host may be: libpq's default) or
//   holds a control character (a line break would end the line of a psql script that
//   names it), or a name is longer than the server keeps (63 bytes: it would cut the name
//   and so name another database or role);
// - the port is not a number from 1 to 65535.
std::string SettingsRefusal(const TKelmSettings &settings);

// The folder of the running executable, with a trailing '/'.
std::string ExecutableFolder();

// DIR with a trailing '/'.
std::string WithTrailingSlash(std::string dir);

} // namespace kelm
