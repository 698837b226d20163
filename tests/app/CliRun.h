#pragma once
// Runs the real kelm-cli executable for the command-line tests.

#include <string>
#include <vector>

namespace clitest {

struct TResult {
  int exitCode = -1;
  std::string out, err;
};

// Runs kelm-cli with ARGS; standard output and error are captured apart.
// WRAPPER, when given, is a command line put in front (such as "timeout 60").
TResult RunCli(const std::vector<std::string> &args, const std::string &wrapper = {});

} // namespace clitest
