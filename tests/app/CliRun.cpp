/*
 * Runs the built kelm-cli through popen and a shell command with each argument shell-quoted, reads
 * standard output from the pipe, and sends standard error to a temporary file that it reads and
 * then removes. Standard input comes from /dev/null, so the program cannot wait for input.
 */
#include "CliRun.h"

#include "app/CommandFiles.h"
#include "support/TestDb.h"

#include <array>
#include <cstdio>
#include <filesystem>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace clitest {

TResult RunCli(const std::vector<std::string> &args, const std::string &wrapper) {
  using kelm::ShellQuote;
  // The process id in the file name keeps test processes that run at the same time from sharing
  // one file.
  const fs::path errFile = fs::temp_directory_path() / ("kelm-cli-err-" + std::to_string(getpid()));
  std::string cmd = (wrapper.empty() ? "" : wrapper + " ") + ShellQuote(std::string(KELM_BINARY_DIR) + "/app/cli/kelm-cli");
  for (const std::string &a : args)
    cmd += " " + ShellQuote(a);
  cmd += " 2>" + ShellQuote(errFile.string()) + " </dev/null";
  TResult r;
  FILE *pipe = popen(cmd.c_str(), "r");
  std::array<char, 4096> buf{};
  for (size_t n; (n = fread(buf.data(), 1, buf.size(), pipe)) > 0;)
    r.out.append(buf.data(), n);
  const int status = pclose(pipe);
  // A run ended by a signal rather than a normal exit reports -1.
  r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  r.err = testsupport::ReadFile(errFile.string());
  fs::remove(errFile);
  return r;
}

} // namespace clitest
