/*
 * Checks the settings of an update run before it starts, builds the process defaults and finds the
 * psql program. SettingsRefusal runs its checks in a fixed order and reports only the first one
 * that fails. Defaults takes the work folder from the running executable and the password from
 * PGPASSWORD, then calls FindPsql against that folder, so WorkDir must be set before FindPsql is
 * called.
 */
#include "app/Settings.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <unistd.h>

namespace kelm {

namespace fs = std::filesystem;

// An empty DIR becomes "/"; "a" becomes "a/"; "a/" is left as it is.
std::string WithTrailingSlash(std::string dir) {
  if (dir.empty() || dir.back() != '/')
    dir += '/';
  return dir;
}

std::string ExecutableFolder() {
  std::error_code ec;
  // If the link cannot be read, the current working directory is used instead.
  fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  if (ec)
    return WithTrailingSlash(fs::current_path().string());
  return WithTrailingSlash(exe.parent_path().string());
}

namespace {

// The longest name the server keeps whole (NAMEDATALEN - 1 bytes); a longer one is cut.
constexpr std::size_t kMaxNameBytes = 63;

bool HasControlCharacter(const std::string &text) {
  return std::any_of(text.begin(), text.end(), [](char c) {
    const auto byte = static_cast<unsigned char>(c);
    // Only bytes below 0x20 and DEL count, so UTF-8 letters (0x80 and above) are allowed in names.
    return byte < 0x20 || byte == 0x7F;
  });
}

// What is wrong with the name VALUE given as WHAT (a database, the user), or empty.
std::string NameRefusal(const std::string &what, const std::string &value) {
  if (value.empty())
    return "the " + what + " is empty";
  if (HasControlCharacter(value))
    return "the " + what + " holds a control character (a line break, a tab, ...)";
  // The size is counted in bytes, so a name of 32 two-byte UTF-8 letters (64 bytes) is refused.
  if (value.size() > kMaxNameBytes)
    return "the " + what + " is longer than " + std::to_string(kMaxNameBytes) +
           " bytes; the server would cut it and so name another one";
  return {};
}

} // namespace

std::string SettingsRefusal(const TKelmSettings &settings) {
  // Each later check runs only while REASON is still empty.
  std::string reason = NameRefusal("reference database name", settings.ReferenceDb);
  if (reason.empty())
    reason = NameRefusal("target database name", settings.TargetDb);
  if (reason.empty())
    reason = NameRefusal("user name", settings.User);
  if (reason.empty() && HasControlCharacter(settings.Host))
    reason = "the host holds a control character (a line break, a tab, ...)";
  if (reason.empty() && !settings.Port.empty()) {
    // Limiting the port to five digits before stoi keeps it from overflowing; "99999" passes this
    // check and is then refused by the range test.
    const bool digits = settings.Port.size() <= 5 && std::all_of(settings.Port.begin(), settings.Port.end(),
                                                                 [](unsigned char c) { return std::isdigit(c); });
    if (!digits || std::stoi(settings.Port) < 1 || std::stoi(settings.Port) > 65535)
      reason = "the port is not a number from 1 to 65535";
  }
  if (reason.empty() && settings.ReferenceDb == settings.TargetDb)
    reason = "the reference database and the target database are both \"" + settings.TargetDb +
             "\" on the same server; the run drops and recreates the reference, so it would wipe the target";
  if (reason.empty())
    for (const char *own : {"postgres", "template0", "template1"})
      if (settings.ReferenceDb == own)
        reason = std::string("the reference database is \"") + own +
                 "\", one of the server's own databases; the run drops and recreates the reference";
  return reason;
}

TKelmSettings TKelmSettings::Defaults() {
  TKelmSettings s;
  s.WorkDir = ExecutableFolder();
  // An empty PGPASSWORD keeps the built-in password.
  if (const char *pw = std::getenv("PGPASSWORD"); pw && *pw)
    s.Password = pw;
  s.PsqlPath = s.FindPsql();
  return s;
}

std::string TKelmSettings::BundledPsqlPath() const { return WithTrailingSlash(WorkDir) + "X64/bin/psql"; }

static bool IsExecutableFile(const fs::path &p) {
  std::error_code ec;
  return fs::is_regular_file(p, ec) && access(p.c_str(), X_OK) == 0;
}

std::string TKelmSettings::FindPsql() const {
  // The bundled psql wins over any psql on PATH.
  if (IsExecutableFile(BundledPsqlPath()))
    return BundledPsqlPath();
  const char *path = std::getenv("PATH");
  std::istringstream dirs(path ? path : "");
  // Empty PATH entries are skipped rather than treated as the current folder.
  for (std::string dir; std::getline(dirs, dir, ':');)
    if (!dir.empty() && IsExecutableFile(fs::path(dir) / "psql"))
      return (fs::path(dir) / "psql").string();
  return {};
}

} // namespace kelm
