// kelm-cli: the update run and the schema diff without a window.

#include "app/DiffRun.h"
#include "app/ManyTargets.h"
#include "app/UpdateRun.h"
#include "app/cli/CliArgs.h"
#include "app/cli/CliFront.h"
#include "schema/vexComponent.h"

#include <iostream>
#include <stdexcept>
#include <unistd.h>

namespace {

using namespace kelm;

// A gate refused the plan: it would lose data without --allow-data-loss, or rewrite a table
// under --online without --allow-rewrite.
constexpr int kExitRefused = 3;

// Starts from the defaults and overrides only the options given. OnlineApply is always taken from
// the flag, so it is false when --online is absent.
TKelmSettings UpdateSettings(const TUpdateArgs &args) {
  TKelmSettings s = TKelmSettings::Defaults();
  if (args.Host) s.Host = *args.Host;
  if (args.Port) s.Port = *args.Port;
  if (args.User) s.User = *args.User;
  if (args.ReferenceDb) s.ReferenceDb = *args.ReferenceDb;
  if (args.TargetDb) s.TargetDb = *args.TargetDb;
  if (args.ScriptsDir) s.ScriptsDir = *args.ScriptsDir;
  if (args.LockTimeout) s.LockTimeout = *args.LockTimeout;
  s.OnlineApply = args.Online;
  // The work folder gets a trailing slash, and only then is PsqlPath looked up again.
  if (args.WorkDir) {
    s.WorkDir = WithTrailingSlash(*args.WorkDir);
    s.PsqlPath = s.FindPsql();
  }
  return s;
}

int RunUpdate(const TUpdateArgs &args) {
  // Progress is drawn only when standard error is a terminal, so a redirected log gets no
  // carriage-return counter lines.
  TCliFront front(std::cout, std::cerr, isatty(STDERR_FILENO));
  TUpdateRun run(UpdateSettings(args), front);
  return run.Execute() ? 0 : 1;
}

int RunManyTargetsCommand(const TDiffOptions &options, const TDiffArgs &args) {
  TManyTargetsOptions many;
  many.Targets = args.Targets;
  // Targets from the command line come first, then the file's, in file order.
  if (!args.TargetsFile.empty()) {
    const std::vector<std::string> listed = ReadTargetsFile(args.TargetsFile);
    many.Targets.insert(many.Targets.end(), listed.begin(), listed.end());
  }
  many.Jobs = args.Jobs;
  many.ReportJsonPath = args.ReportJson;
  many.OutDir = args.OutDir;
  return ManyTargetsExitCode(RunManyTargets(options, many, std::cout, std::cerr));
}

int RunDiffCommand(const TDiffArgs &args) {
  TDiffOptions options;
  options.MasterConnInfo = args.Master;
  options.MasterSqlFiles = args.MasterSql;
  options.ScratchConnInfo = args.Scratch;
  options.Filters = args.Filters;
  // Only the first target is used on the single-target path. The list is empty only when a targets
  // file was given, but then ManyTargets is true and this value goes unused.
  options.TargetConnInfo = args.Targets.empty() ? std::string() : args.Targets.front();
  options.AllKinds = args.AllKinds;
  options.NoFilter = args.NoFilter;
  options.Apply = args.Apply;
  if (args.LockTimeout)
    options.LockTimeout = *args.LockTimeout;
  options.Verify = !args.NoVerify;
  options.AllowDataLoss = args.AllowDataLoss;
  options.Online = args.Online;
  options.AllowRewrite = args.AllowRewrite;
  options.PlanJsonPath = args.PlanJson;
  if (ManyTargets(args))
    return RunManyTargetsCommand(options, args);
  // Exit codes: 0 success, 3 refused by a gate, 1 for a failed self-check with the leftover script
  // printed. Any other exception reaches main.
  try {
    RunDiff(options, std::cout, std::cerr, isatty(STDERR_FILENO));
  } catch (const EApplyRefused &e) {
    std::cerr << "kelm-cli: " << e.what() << std::endl;
    return kExitRefused;
  } catch (const ESelfCheckFailed &e) {
    std::cerr << "kelm-cli: " << e.what() << "; a second comparison writes:\n" << e.Leftover() << std::flush;
    return 1;
  }
  return 0;
}

} // namespace

int main(int argc, char **argv) {
  vex::SetMessageBoxHandler([](const std::string &text) { std::cerr << text << std::endl; });
  TCliArgs args;
  try {
    // argv + 1 skips the program name. Bad usage exits with 2 after printing the message and the
    // usage on standard error.
    args = ParseCliArgs(std::vector<std::string>(argv + 1, argv + argc));
  } catch (const std::invalid_argument &e) {
    std::cerr << "kelm-cli: " << e.what() << "\n" << CliUsage();
    return 2;
  }
  if (args.Cmd == TCliArgs::Command::Help) {
    std::cout << CliUsage() << std::flush;
    return 0;
  }
  try {
    return args.Cmd == TCliArgs::Command::Update ? RunUpdate(args.Update) : RunDiffCommand(args.Diff);
  } catch (const EAbort &) {
    return 1;
  } catch (const std::exception &e) {
    std::cerr << "kelm-cli: " << e.what() << std::endl;
    return 1;
  }
}
