#pragma once
// Command-line arguments of kelm-cli.
//
//   kelm-cli update [--host H] [--port P] [--user U] [--reference-db NAME] [--target-db NAME]
//                   [--work-dir DIR] [--scripts-dir DIR] [--lock-timeout SECONDS] [--online]
//   kelm-cli diff (--master CONNINFO | --master-sql FILE... [--scratch CONNINFO])
//                 (--target CONNINFO... | --targets-file FILE) [--jobs N] [--report-json FILE]
//                 [--out-dir DIR]
//                 [--all-kinds] [--no-filter] [--apply] [--no-verify] [--allow-data-loss]
//                 [--online] [--allow-rewrite]
//                 [--plan-json FILE] [--lock-timeout SECONDS] [--schema NAME]...
//                 [--exclude-schema NAME]... [--exclude KIND:PATTERN]...
//   kelm-cli [update | diff] --help

#include "app/ObjectFilters.h"

#include <optional>
#include <string>
#include <vector>

namespace kelm {

struct TUpdateArgs {
  std::optional<std::string> Host, Port, User, ReferenceDb, TargetDb, WorkDir, ScriptsDir;
  std::optional<int> LockTimeout;
  bool Online = false;
};

struct TDiffArgs {
  std::string Master;
  std::vector<std::string> Targets; // --target, in order, then the targets file's
  std::string TargetsFile;
  int Jobs = 2;
  std::string ReportJson, OutDir;
  std::vector<std::string> MasterSql; // instead of Master, loaded in order
  std::string Scratch;                // server of the scratch database; empty: the target's
  TObjectFilters Filters;
  bool AllKinds = false;
  bool NoFilter = false;
  bool Apply = false;
  bool NoVerify = false;
  bool AllowDataLoss = false;
  bool Online = false;
  bool AllowRewrite = false;
  std::string PlanJson;
  std::optional<int> LockTimeout;
};

// True when the diff goes to several targets (or reports per target): one line per target
// instead of the script and the plan.
bool ManyTargets(const TDiffArgs &args);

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
