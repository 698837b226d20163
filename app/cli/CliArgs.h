#pragma once
// Command-line arguments of kelm-cli.
//
//   kelm-cli update [--host H] [--port P] [--user U] [--reference-db NAME] [--target-db NAME]
//                   [--work-dir DIR] [--scripts-dir DIR] [--lock-timeout SECONDS]
//   kelm-cli diff --master CONNINFO --target CONNINFO [--all-kinds] [--no-filter] [--apply]
//                 [--no-verify] [--lock-timeout SECONDS]
//   kelm-cli [update | diff] --help

#include <optional>
#include <string>
#include <vector>

namespace kelm {

struct TUpdateArgs {
  std::optional<std::string> Host, Port, User, ReferenceDb, TargetDb, WorkDir, ScriptsDir;
  std::optional<int> LockTimeout;
};

struct TDiffArgs {
  std::string Master, Target;
  bool AllKinds = false;
  bool NoFilter = false;
  bool Apply = false;
  bool NoVerify = false;
  std::optional<int> LockTimeout;
};

struct TCliArgs {
  // Help: "--help" or "-h" was given, alone or with a command; the usage is wanted.
  enum class Command { Update, Diff, Help } Cmd = Command::Update;
  TUpdateArgs Update;
  TDiffArgs Diff;
};

// Parses ARGS (without the program name). Throws std::invalid_argument with a message
// on bad usage.
TCliArgs ParseCliArgs(const std::vector<std::string> &args);

// The usage text.
std::string CliUsage();

} // namespace kelm
