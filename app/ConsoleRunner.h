#pragma once
// Runs a console command as a child process and captures what it writes.
//
// Standard output and standard error share one pipe, so the lines arrive in the order the
// child wrote them. The output is handed to a line sink as it arrives, or returned as one
// text when the child has ended.

#include <atomic>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace kelm {

// Receives one output line without its line-break characters.
using TCommandLineProc = std::function<void(const std::string &line)>;

// Extra variables for the child's environment (name, value); they override inherited ones.
// Secrets such as a database password travel this way rather than on a command line.
using TEnvironmentVars = std::vector<std::pair<std::string, std::string>>;

// Exit code of a child that was killed because the abort flag was set.
inline constexpr int ExitCodeAborted = 1223;
// Exit code when the child could not be started or its exit code could not be read.
inline constexpr int ExitCodeNotStarted = -1;

// Runs CommandLine through "/bin/sh -c" and returns its exit code.
//
// Output:     without a line sink, the captured text is appended to it; untouched otherwise.
// LineSink:   receives each complete line as it arrives, and the last unterminated one at the end.
// RawOutput:  true hands out the text as read; false applies the console line rules (pieces
//             ended by a lone CR, as progress displays print them, are dropped).
// AbortFlag:  reset to false once the child runs; setting it (from another thread) kills the
//             child and its process group, and the result is ExitCodeAborted.
// WorkDir:    working folder of the child; empty keeps the caller's.
// ExtraEnv:   variables added to the inherited environment of the child.
//
// Returns the child's exit code (128 + signal number for a child ended by a signal it was not
// sent by us), ExitCodeNotStarted when the child could not be started, or the errno value when
// the pipe could not be created. An exception thrown by the line sink kills the child and is
// passed on.
int ExecCaptured(const std::string &CommandLine, std::string &Output, const TCommandLineProc &LineSink,
                 bool RawOutput, std::atomic<bool> *AbortFlag = nullptr, const std::string &WorkDir = {},
                 const TEnvironmentVars &ExtraEnv = {});

// The same without an output text: for callers that only use the line sink.
int ExecCaptured(const std::string &CommandLine, const TCommandLineProc &LineSink, bool RawOutput,
                 std::atomic<bool> *AbortFlag = nullptr, const std::string &WorkDir = {},
                 const TEnvironmentVars &ExtraEnv = {});

// Applies carriage returns the way a console shows them: a CR sends the write position back to
// the start of the line, so later characters overwrite it; an LF ends the line with CR LF after
// its visible content. A text ending in a lone CR loses its last line.
std::string NormalizeConsoleText(const std::string &Text);

} // namespace kelm
