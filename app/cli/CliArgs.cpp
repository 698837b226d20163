#include "app/cli/CliArgs.h"

#include <algorithm>
#include <cctype>
#include <map>
#include <stdexcept>

namespace kelm {

std::string CliUsage() {
  return "usage:\n"
         "  kelm-cli update [--host H] [--port P] [--user U] [--reference-db NAME] [--target-db NAME]\n"
         "                  [--work-dir DIR] [--scripts-dir DIR] [--lock-timeout SECONDS]\n"
         "  kelm-cli diff --master CONNINFO --target CONNINFO [--all-kinds] [--no-filter] [--apply]\n"
         "                [--no-verify] [--lock-timeout SECONDS]\n"
         "  kelm-cli [update | diff] --help\n";
}

namespace {

// Takes the value of option ARGS[i], advancing i past it.
std::string OptionValue(const std::vector<std::string> &args, size_t &i) {
  const std::string &option = args[i];
  if (i + 1 >= args.size())
    throw std::invalid_argument("option " + option + " needs a value");
  return args[++i];
}

// VALUE of OPTION as a whole number from MIN to MAX.
int NumberValue(const std::string &option, const std::string &value, int min, int max) {
  const bool digits = !value.empty() && value.size() <= 9 &&
                      std::all_of(value.begin(), value.end(), [](unsigned char c) { return std::isdigit(c) != 0; });
  const int number = digits ? std::stoi(value) : -1;
  if (!digits || number < min || number > max)
    throw std::invalid_argument("option " + option + " needs a number from " + std::to_string(min) + " to " +
                                std::to_string(max) + ", not \"" + value + "\"");
  return number;
}

constexpr int kMaxLockTimeout = 86400;

TUpdateArgs ParseUpdate(const std::vector<std::string> &args) {
  TUpdateArgs u;
  const std::map<std::string, std::optional<std::string> TUpdateArgs::*> options = {
      {"--host", &TUpdateArgs::Host},          {"--port", &TUpdateArgs::Port},
      {"--user", &TUpdateArgs::User},          {"--reference-db", &TUpdateArgs::ReferenceDb},
      {"--target-db", &TUpdateArgs::TargetDb}, {"--work-dir", &TUpdateArgs::WorkDir},
      {"--scripts-dir", &TUpdateArgs::ScriptsDir}};
  for (size_t i = 1; i < args.size(); ++i) {
    if (args[i] == "--lock-timeout") {
      u.LockTimeout = NumberValue(args[i], OptionValue(args, i), 0, kMaxLockTimeout);
      continue;
    }
    auto it = options.find(args[i]);
    if (it == options.end())
      throw std::invalid_argument("unknown argument " + args[i]);
    u.*(it->second) = OptionValue(args, i);
  }
  if (u.Port)
    NumberValue("--port", *u.Port, 1, 65535);
  return u;
}

TDiffArgs ParseDiff(const std::vector<std::string> &args) {
  TDiffArgs d;
  for (size_t i = 1; i < args.size(); ++i) {
    const std::string &a = args[i];
    if (a == "--master")
      d.Master = OptionValue(args, i);
    else if (a == "--target")
      d.Target = OptionValue(args, i);
    else if (a == "--all-kinds")
      d.AllKinds = true;
    else if (a == "--no-filter")
      d.NoFilter = true;
    else if (a == "--apply")
      d.Apply = true;
    else if (a == "--no-verify")
      d.NoVerify = true;
    else if (a == "--lock-timeout")
      d.LockTimeout = NumberValue(a, OptionValue(args, i), 0, kMaxLockTimeout);
    else
      throw std::invalid_argument("unknown argument " + a);
  }
  if (d.Master.empty() || d.Target.empty())
    throw std::invalid_argument("diff needs --master and --target");
  return d;
}

} // namespace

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
