/*
 * Turns the command-line words (without the program name) into a TCliArgs. ParseCliArgs first
 * looks for a help request anywhere, then hands the words to ParseUpdate or ParseDiff by the first
 * word. Those walk the rest one option at a time: OptionValue takes an option's value and
 * NumberValue checks a number's range. ParseDiff also checks which options may go together once
 * all are read. Every usage problem is thrown as std::invalid_argument, whose message main prints
 * above CliUsage; ManyTargets decides here and at run time whether a diff goes down the per-target
 * path.
 */
#include "app/cli/CliArgs.h"

#include <algorithm>
#include <cctype>
#include <map>
#include <stdexcept>

namespace kelm {

std::string CliUsage() {
  return "usage:\n"
         "  kelm-cli update [--host H] [--port P] [--user U] [--reference-db NAME] [--target-db NAME]\n"
         "                  [--work-dir DIR] [--scripts-dir DIR] [--lock-timeout SECONDS] [--online]\n"
         "  kelm-cli diff (--master CONNINFO | --master-sql FILE [--master-sql FILE ...] [--scratch CONNINFO])\n"
         "                (--target CONNINFO [--target CONNINFO ...] | --targets-file FILE) [--jobs N]\n"
         "                [--report-json FILE] [--out-dir DIR] [--all-kinds] [--no-filter] [--apply] [--no-verify]\n"
         "                [--allow-data-loss] [--online] [--allow-rewrite] [--plan-json FILE]\n"
         "                [--lock-timeout SECONDS]\n"
         "                [--schema NAME ...] [--exclude-schema NAME ...] [--exclude KIND:PATTERN ...]\n"
         "    --master-sql FILE   load FILE (repeatable, in order) with psql into a scratch database\n"
         "                        made on the target's server, or on --scratch's; it is dropped at the end\n"
         "    --schema NAME       compare only schema NAME (repeatable)\n"
         "    --exclude-schema NAME  leave schema NAME out (repeatable)\n"
         "    --exclude KIND:PATTERN leave out objects of KIND (as --plan-json names kinds) whose\n"
         "                        schema.name matches the glob PATTERN, e.g. table:public.tmp_* (repeatable)\n"
         "    --online            apply in phases that let the target's writers go on: indexes built\n"
         "                        concurrently, constraints validated after a NOT VALID add, each step\n"
         "                        tried again when its lock is not granted within --lock-timeout\n"
         "    --allow-rewrite     with --online, apply a statement that rewrites a table as it stands\n"
         "    --target CONNINFO   repeatable; with more than one (or --targets-file, --report-json,\n"
         "                        --out-dir) each target gets one line: unchanged, differs, applied,\n"
         "                        refused or failed; --jobs N targets at a time (default 2)\n"
         "    --targets-file FILE one connection string a line (blank lines and # comments skipped)\n"
         "    --report-json FILE  the outcome of every target as JSON\n"
         "    --out-dir DIR       each target's change script as a file in DIR\n"
         "  kelm-cli [update | diff] --help\n";
}

namespace {

// Takes the value of option ARGS[i], advancing i past it.
std::string OptionValue(const std::vector<std::string> &args, size_t &i) {
  const std::string &option = args[i];
  // The option is the last word, so it has no value; the message names the option. The
  // pre-increment below moves the caller's index onto the value, and the loop's own ++i then steps
  // past it.
  if (i + 1 >= args.size())
    throw std::invalid_argument("option " + option + " needs a value");
  return args[++i];
}

// VALUE of OPTION as a whole number from MIN to MAX.
int NumberValue(const std::string &option, const std::string &value, int min, int max) {
  // Only plain digits are accepted: no sign, space or empty text, so "-1", "+5" and "" are all
  // refused. The cap of nine digits keeps std::stoi inside int, since 999999999 is below
  // 2147483647. Leading zeros pass, so "007" reads as 7.
  const bool digits = !value.empty() && value.size() <= 9 &&
                      std::all_of(value.begin(), value.end(), [](unsigned char c) { return std::isdigit(c) != 0; });
  // The -1 is never returned: when there are no digits, the test below throws before the number is
  // used.
  const int number = digits ? std::stoi(value) : -1;
  if (!digits || number < min || number > max)
    throw std::invalid_argument("option " + option + " needs a number from " + std::to_string(min) + " to " +
                                std::to_string(max) + ", not \"" + value + "\"");
  return number;
}

// Upper bounds checked by NumberValue: a lock timeout of at most 86400 seconds, and at most 64
// parallel diff jobs.
constexpr int kMaxLockTimeout = 86400;
constexpr int kMaxJobs = 64;

TUpdateArgs ParseUpdate(const std::vector<std::string> &args) {
  TUpdateArgs u;
  // Maps each string option to the TUpdateArgs member it fills, so a single assignment handles all
  // seven. An option given twice keeps its last value.
  const std::map<std::string, std::optional<std::string> TUpdateArgs::*> options = {
      {"--host", &TUpdateArgs::Host},          {"--port", &TUpdateArgs::Port},
      {"--user", &TUpdateArgs::User},          {"--reference-db", &TUpdateArgs::ReferenceDb},
      {"--target-db", &TUpdateArgs::TargetDb}, {"--work-dir", &TUpdateArgs::WorkDir},
      {"--scripts-dir", &TUpdateArgs::ScriptsDir}};
  // Index 0 is the command word "update", so the options start at 1.
  for (size_t i = 1; i < args.size(); ++i) {
    if (args[i] == "--lock-timeout") {
      u.LockTimeout = NumberValue(args[i], OptionValue(args, i), 0, kMaxLockTimeout);
      continue;
    }
    if (args[i] == "--online") {
      u.Online = true;
      continue;
    }
    auto it = options.find(args[i]);
    if (it == options.end())
      throw std::invalid_argument("unknown argument " + args[i]);
    // Assigns through the member pointer; OptionValue throws if the option ends the argument list.
    u.*(it->second) = OptionValue(args, i);
  }
  // The port stays a string for the settings and is range-checked here, after the loop, so only
  // its final value is tested; the number itself is thrown away.
  if (u.Port)
    NumberValue("--port", *u.Port, 1, 65535);
  return u;
}

// Repeatable options (--master-sql, --schema, --exclude-schema, --exclude, --target) append in the
// order given; the others keep their last value. The combination checks run after the loop, so
// option order never matters to them.
TDiffArgs ParseDiff(const std::vector<std::string> &args) {
  TDiffArgs d;
  for (size_t i = 1; i < args.size(); ++i) {
    const std::string &a = args[i];
    if (a == "--master")
      d.Master = OptionValue(args, i);
    else if (a == "--master-sql")
      d.MasterSql.push_back(OptionValue(args, i));
    else if (a == "--scratch")
      d.Scratch = OptionValue(args, i);
    else if (a == "--schema")
      d.Filters.Schemas.push_back(OptionValue(args, i));
    else if (a == "--exclude-schema")
      d.Filters.ExcludedSchemas.push_back(OptionValue(args, i));
    else if (a == "--exclude")
      d.Filters.Excludes.push_back(ParseExcludePattern(OptionValue(args, i)));
    else if (a == "--target")
      d.Targets.push_back(OptionValue(args, i));
    else if (a == "--targets-file")
      d.TargetsFile = OptionValue(args, i);
    else if (a == "--jobs")
      d.Jobs = NumberValue(a, OptionValue(args, i), 1, kMaxJobs);
    else if (a == "--report-json")
      d.ReportJson = OptionValue(args, i);
    else if (a == "--out-dir")
      d.OutDir = OptionValue(args, i);
    else if (a == "--all-kinds")
      d.AllKinds = true;
    else if (a == "--no-filter")
      d.NoFilter = true;
    else if (a == "--apply")
      d.Apply = true;
    else if (a == "--no-verify")
      d.NoVerify = true;
    else if (a == "--allow-data-loss")
      d.AllowDataLoss = true;
    else if (a == "--online")
      d.Online = true;
    else if (a == "--allow-rewrite")
      d.AllowRewrite = true;
    else if (a == "--plan-json")
      d.PlanJson = OptionValue(args, i);
    else if (a == "--lock-timeout")
      d.LockTimeout = NumberValue(a, OptionValue(args, i), 0, kMaxLockTimeout);
    else
      throw std::invalid_argument("unknown argument " + a);
  }
  // The equality holds when both --master and --master-sql are given or neither is, so exactly one
  // master source is required. A target is also required, from --target or a targets file.
  if (d.Master.empty() == d.MasterSql.empty() || (d.Targets.empty() && d.TargetsFile.empty()))
    throw std::invalid_argument("diff needs --target (or --targets-file) and either --master or --master-sql");
  // ManyTargets is true for a targets file, --report-json or --out-dir as well, so even one
  // --target with --out-dir cannot take --plan-json.
  if (ManyTargets(d) && !d.PlanJson.empty())
    throw std::invalid_argument("--plan-json takes one target; with several use --report-json and --out-dir");
  if (d.AllowRewrite && !d.Online)
    throw std::invalid_argument("--allow-rewrite goes with --online");
  if (!d.Scratch.empty() && d.MasterSql.empty())
    throw std::invalid_argument("--scratch goes with --master-sql");
  return d;
}

} // namespace

// Several --target options, or any per-target output or input, switch to one line per target. A
// lone --target with nothing else stays on the single-target path.
bool ManyTargets(const TDiffArgs &args) {
  return args.Targets.size() > 1 || !args.TargetsFile.empty() || !args.ReportJson.empty() || !args.OutDir.empty();
}

TCliArgs ParseCliArgs(const std::vector<std::string> &args) {
  if (args.empty())
    throw std::invalid_argument("no command given");
  TCliArgs result;
  // Asked for anywhere, help wins over everything else given.
  if (std::any_of(args.begin(), args.end(), [](const std::string &a) { return a == "--help" || a == "-h"; })) {
    result.Cmd = TCliArgs::Command::Help;
    return result;
  }
  if (args[0] == "update") {
    result.Cmd = TCliArgs::Command::Update;
    result.Update = ParseUpdate(args);
  } else if (args[0] == "diff") {
    result.Cmd = TCliArgs::Command::Diff;
    result.Diff = ParseDiff(args);
  } else {
    throw std::invalid_argument("unknown command " + args[0]);
  }
  return result;
}

} // namespace kelm
