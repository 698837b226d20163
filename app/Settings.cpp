#include "app/Settings.h"

#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <unistd.h>

namespace kelm {

namespace fs = std::filesystem;

std::string WithTrailingSlash(std::string dir) {
  if (dir.empty() || dir.back() != '/')
    dir += '/';
  return dir;
}

std::string ExecutableFolder() {
  std::error_code ec;
  fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  if (ec)
    return WithTrailingSlash(fs::current_path().string());
  return WithTrailingSlash(exe.parent_path().string());
}

TKelmSettings TKelmSettings::Defaults() {
  TKelmSettings s;
  s.WorkDir = ExecutableFolder();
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
  if (IsExecutableFile(BundledPsqlPath()))
    return BundledPsqlPath();
  const char *path = std::getenv("PATH");
  std::istringstream dirs(path ? path : "");
  for (std::string dir; std::getline(dirs, dir, ':');)
    if (!dir.empty() && IsExecutableFile(fs::path(dir) / "psql"))
      return (fs::path(dir) / "psql").string();
  return {};
}

} // namespace kelm
