#include "app/ConsoleRunner.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

namespace kelm {

namespace {

// Each read asks for one byte less than the buffer holds, so a terminating zero always fits.
constexpr std::size_t ReadBufferSize = 256;
constexpr std::size_t ReadChunkSize = ReadBufferSize - 1;
// How often a blocked read looks at the abort flag.
constexpr int AbortPollMilliseconds = 50;
const char *const ReplacementCharacter = "\xEF\xBF\xBD";

// Owns one file descriptor.
class UniqueFd {
public:
  UniqueFd() = default;
  explicit UniqueFd(int fd) : fFd(fd) {}
  UniqueFd(const UniqueFd &) = delete;
  UniqueFd &operator=(const UniqueFd &) = delete;
  ~UniqueFd() { Close(); }

  int Get() const { return fFd; }
  void Close() {
    if (fFd >= 0)
      ::close(fFd);
    fFd = -1;
  }

private:
  int fFd = -1;
};

// The running child. Whatever ends the run early (an exception from the line sink, the abort
// flag) kills it with its process group and reaps it, so no child outlives the call.
class ChildProcess {
public:
  explicit ChildProcess(pid_t pid) : fPid(pid) {}
  ChildProcess(const ChildProcess &) = delete;
  ChildProcess &operator=(const ChildProcess &) = delete;
  ~ChildProcess() {
    if (!fReaped) {
      Kill();
      int status = 0;
      WaitFor(status);
    }
  }

  void Kill() {
    fKilled = true;
    // The child leads its own process group: killing the group also ends what it started.
    ::kill(-fPid, SIGKILL);
    ::kill(fPid, SIGKILL);
  }

  // Waits without time limit and returns the exit code, or ExitCodeNotStarted when the wait fails.
  int WaitForExitCode() {
    int status = 0;
    if (!WaitFor(status))
      return ExitCodeNotStarted;
    if (fKilled)
      return ExitCodeAborted;
    if (WIFEXITED(status))
      return WEXITSTATUS(status);
    if (WIFSIGNALED(status))
      return 128 + WTERMSIG(status);
    return ExitCodeNotStarted;
  }

private:
  bool WaitFor(int &status) {
    pid_t r;
    do {
      r = ::waitpid(fPid, &status, 0);
    } while (r < 0 && errno == EINTR);
    fReaped = true;
    return r == fPid;
  }

  pid_t fPid;
  bool fKilled = false;
  bool fReaped = false;
};

// Decodes the child's bytes as UTF-8, the system's text encoding. A sequence split between two
// reads is kept until its rest arrives; malformed bytes become U+FFFD.
class OutputDecoder {
public:
  std::string Decode(const char *data, std::size_t size) { return DecodeBytes(fCarry + std::string(data, size), false); }

  // Whatever is still held at the end of the output: an incomplete sequence that never finished.
  std::string Finish() { return DecodeBytes(std::exchange(fCarry, {}), true); }

private:
  std::string DecodeBytes(const std::string &bytes, bool final) {
    fCarry.clear();
    std::string text;
    text.reserve(bytes.size());
    std::size_t i = 0;
    const std::size_t n = bytes.size();
    while (i < n) {
      const auto lead = static_cast<unsigned char>(bytes[i]);
      if (lead < 0x80) {
        text += static_cast<char>(lead);
        ++i;
        continue;
      }
      std::size_t length = 0;
      unsigned char low = 0x80, high = 0xBF; // allowed range of the second byte
      if (lead >= 0xC2 && lead <= 0xDF)
        length = 2;
      else if (lead == 0xE0)
        length = 3, low = 0xA0;
      else if (lead == 0xED)
        length = 3, high = 0x9F;
      else if (lead >= 0xE1 && lead <= 0xEF)
        length = 3;
      else if (lead == 0xF0)
        length = 4, low = 0x90;
      else if (lead == 0xF4)
        length = 4, high = 0x8F;
      else if (lead >= 0xF1 && lead <= 0xF3)
        length = 4;
      if (length == 0) {
        text += ReplacementCharacter;
        ++i;
        continue;
      }
      std::size_t valid = 1;
      while (valid < length && i + valid < n) {
        const auto next = static_cast<unsigned char>(bytes[i + valid]);
        const unsigned char lo = valid == 1 ? low : 0x80, hi = valid == 1 ? high : 0xBF;
        if (next < lo || next > hi)
          break;
        ++valid;
      }
      if (valid == length) {
        text.append(bytes, i, length);
        i += length;
      } else if (i + valid == n && !final) {
        fCarry = bytes.substr(i);
        break;
      } else {
        text += ReplacementCharacter;
        i += valid;
      }
    }
    return text;
  }

  std::string fCarry;
};

// Splits the pending text into lines and hands them to the sink.
class LineSplitter {
public:
  LineSplitter(const TCommandLineProc &sink, bool rawOutput) : fSink(sink), fRawOutput(rawOutput) {}

  // Hands out every complete line of PENDING and removes it from there. A CR at the very end
  // waits: its LF may come with the next read.
  void DeliverCompleteLines(std::string &pending) const {
    for (;;) {
      const std::size_t lineEnd = FindLineEnd(pending);
      if (lineEnd == std::string::npos)
        return;
      Deliver(pending.substr(0, lineEnd + 1));
      pending.erase(0, lineEnd + 1);
    }
  }

  void Deliver(const std::string &piece) const {
    if (piece.empty())
      return;
    // A piece ended by a lone CR is a console progress display, overwritten by what follows.
    if (!fRawOutput && piece.back() == '\r')
      return;
    const std::size_t contentEnd = piece.find_last_not_of("\r\n");
    fSink(contentEnd == std::string::npos ? std::string() : piece.substr(0, contentEnd + 1));
  }

private:
  static std::size_t FindLineEnd(const std::string &pending) {
    std::size_t cr = pending.find('\r');
    const std::size_t lf = pending.find('\n');
    if (cr == pending.size() - 1)
      cr = std::string::npos;
    if (cr != std::string::npos && (lf == std::string::npos || lf > cr + 1))
      return cr;
    return lf;
  }

  const TCommandLineProc &fSink;
  bool fRawOutput;
};

// The caller's environment with EXTRA added; a name given in EXTRA replaces the inherited one.
std::vector<std::string> ChildEnvironment(const TEnvironmentVars &extra) {
  std::vector<std::string> env;
  for (char **entry = environ; entry && *entry; ++entry) {
    const std::string variable = *entry;
    const std::string name = variable.substr(0, variable.find('='));
    bool overridden = false;
    for (const auto &[extraName, value] : extra)
      overridden = overridden || extraName == name;
    if (!overridden)
      env.push_back(variable);
  }
  for (const auto &[name, value] : extra)
    env.push_back(name + "=" + value);
  return env;
}

// Starts "/bin/sh -c COMMANDLINE" with standard output and error on OUTPUTFD.
// Returns the child's pid, or -1 when it could not be started.
pid_t SpawnShell(const std::string &commandLine, int outputFd, const std::string &workDir,
                 const TEnvironmentVars &extraEnv) {
  posix_spawn_file_actions_t actions;
  posix_spawnattr_t attributes;
  posix_spawn_file_actions_init(&actions);
  posix_spawnattr_init(&attributes);

  if (!workDir.empty())
    posix_spawn_file_actions_addchdir_np(&actions, workDir.c_str());
  posix_spawn_file_actions_adddup2(&actions, outputFd, STDOUT_FILENO);
  posix_spawn_file_actions_adddup2(&actions, outputFd, STDERR_FILENO);

  // Its own process group, so an abort can end the whole command; and the default SIGPIPE,
  // since an ignored one would be inherited by the child.
  sigset_t defaultSignals, noSignals;
  sigemptyset(&defaultSignals);
  sigaddset(&defaultSignals, SIGPIPE);
  sigemptyset(&noSignals);
  posix_spawnattr_setpgroup(&attributes, 0);
  posix_spawnattr_setsigdefault(&attributes, &defaultSignals);
  posix_spawnattr_setsigmask(&attributes, &noSignals);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);

  std::string shell = "/bin/sh", option = "-c", command = commandLine;
  char *argv[] = {shell.data(), option.data(), command.data(), nullptr};
  std::vector<std::string> env = ChildEnvironment(extraEnv);
  std::vector<char *> envp;
  for (auto &variable : env)
    envp.push_back(variable.data());
  envp.push_back(nullptr);

  pid_t pid = -1;
  const int error = posix_spawn(&pid, shell.c_str(), &actions, &attributes, argv, envp.data());
  posix_spawnattr_destroy(&attributes);
  posix_spawn_file_actions_destroy(&actions);
  return error == 0 ? pid : -1;
}

// Waits until the pipe has data or its end, looking at the abort flag meanwhile.
// Returns false when the flag was set.
bool WaitForOutput(int fd, const std::atomic<bool> *abortFlag) {
  if (!abortFlag)
    return true;
  pollfd entry{fd, POLLIN, 0};
  while (!abortFlag->load()) {
    const int ready = ::poll(&entry, 1, AbortPollMilliseconds);
    if (ready != 0 && !(ready < 0 && errno == EINTR))
      return true; // data, end of pipe or an error: the read tells which
  }
  return false;
}

ssize_t ReadChunk(int fd, char *buffer) {
  ssize_t count;
  do {
    count = ::read(fd, buffer, ReadChunkSize);
  } while (count < 0 && errno == EINTR);
  return count;
}

// Drains the pipe until its end or the abort flag. Returns false when aborted.
bool ReadOutput(int fd, std::string &pending, OutputDecoder &decoder, const TCommandLineProc &lineSink,
                const LineSplitter &splitter, const std::atomic<bool> *abortFlag) {
  char buffer[ReadBufferSize];
  for (;;) {
    if (!WaitForOutput(fd, abortFlag))
      return false;
    const ssize_t count = ReadChunk(fd, buffer);
    if (count <= 0)
      return true;
    buffer[count] = '\0';
    // The chunk is taken as a zero-terminated text: a zero byte cuts it there.
    pending += decoder.Decode(buffer, std::strlen(buffer));
    if (lineSink)
      splitter.DeliverCompleteLines(pending);
  }
}

} // namespace

int ExecCaptured(const std::string &CommandLine, std::string &Output, const TCommandLineProc &LineSink,
                 bool RawOutput, std::atomic<bool> *AbortFlag, const std::string &WorkDir,
                 const TEnvironmentVars &ExtraEnv) {
  int pipeFds[2];
  // Close-on-exec keeps both ends out of children started meanwhile by other threads, which
  // would otherwise hold the pipe open; the child gets the write end through dup2.
  if (::pipe2(pipeFds, O_CLOEXEC) != 0)
    return errno;
  UniqueFd readEnd(pipeFds[0]), writeEnd(pipeFds[1]);

  const pid_t pid = SpawnShell(CommandLine, writeEnd.Get(), WorkDir, ExtraEnv);
  writeEnd.Close(); // the pipe reports its end once the child and its descendants are gone
  if (pid < 0)
    return ExitCodeNotStarted;

  ChildProcess child(pid);
  if (AbortFlag)
    AbortFlag->store(false);

  std::string pending;
  OutputDecoder decoder;
  const LineSplitter splitter(LineSink, RawOutput);
  if (!ReadOutput(readEnd.Get(), pending, decoder, LineSink, splitter, AbortFlag))
    child.Kill();
  const int result = child.WaitForExitCode();
  readEnd.Close();

  pending += decoder.Finish();
  if (!pending.empty()) {
    if (LineSink)
      splitter.Deliver(pending);
    else
      Output += RawOutput ? pending : NormalizeConsoleText(pending);
  }
  return result;
}

int ExecCaptured(const std::string &CommandLine, const TCommandLineProc &LineSink, bool RawOutput,
                 std::atomic<bool> *AbortFlag, const std::string &WorkDir, const TEnvironmentVars &ExtraEnv) {
  std::string output;
  return ExecCaptured(CommandLine, output, LineSink, RawOutput, AbortFlag, WorkDir, ExtraEnv);
}

std::string NormalizeConsoleText(const std::string &Text) {
  std::string result(Text.size(), '\0');
  std::size_t write = 0, lineStart = 0, contentEnd = 0;
  auto put = [&](char c) {
    if (write + 2 > result.size())
      result.resize(result.size() + 1024);
    result[write++] = c;
  };
  for (const char c : Text) {
    if (c == '\n') {
      write = contentEnd;
      put('\r');
      put('\n');
      lineStart = contentEnd = write;
    } else if (c == '\r') {
      write = lineStart;
    } else {
      put(c);
      contentEnd = write;
    }
  }
  result.resize(write);
  return result;
}

} // namespace kelm
