/*
 * Tests for kelm::ExecCaptured and kelm::NormalizeConsoleText. ExecCaptured runs a shell command
 * and gives back its stdout and stderr merged into one stream, either one line at a time to a sink
 * callback or as text appended to a string, and returns the child's exit code. RunLines and
 * RunLinesIn gather each line passed to the sink, in order. The parameterized suite checks how
 * lines are split, and single tests cover raw mode, exit codes, the working folder, the extra
 * environment, the abort flag and a throwing sink.
 */
#include "app/ConsoleRunner.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using Lines = std::vector<std::string>;

// With raw set, text ended by a lone CR is also passed to the sink as its own line instead of
// being dropped, as RawModeKeepsProgressPieces shows.
Lines RunLines(const std::string &command, bool raw = false) {
  Lines lines;
  kelm::ExecCaptured(command, [&](const std::string &line) { lines.push_back(line); }, raw);
  return lines;
}

Lines RunLinesIn(const std::string &command, const std::string &workDir) {
  Lines lines;
  // The arguments in order are: line mode, no abort flag, then the folder that the command runs
  // in.
  kelm::ExecCaptured(command, [&](const std::string &line) { lines.push_back(line); }, false, nullptr, workDir);
  return lines;
}

struct LineCase {
  const char *name;
  std::string command;
  Lines expected;
};

// gtest prints only the case name when a case fails, not the command or the expected lines.
void PrintTo(const LineCase &c, std::ostream *os) { *os << c.name; }

// This is filler placed ahead of a CR or a multibyte character, so that the bytes that follow fall
// where the cases named for chunk ends and chunk splits need them.
const std::string X254(254, 'x');

class LineModeTest : public ::testing::TestWithParam<LineCase> {};

TEST_P(LineModeTest, HandsOutTheExpectedLines) {
  EXPECT_EQ(RunLines(GetParam().command), GetParam().expected);
}

// CR LF and a lone LF each end a line, and text cut off by a lone CR is discarded. For example,
// "10%\r20%\r30% done\r\n" yields only "30% done". Text at the end with no line break is still
// delivered. The byte 0xFF becomes U+FFFD (EF BF BD), and nothing after a zero byte arrives.
INSTANTIATE_TEST_SUITE_P(
    Rules, LineModeTest,
    ::testing::Values(
        LineCase{"CrLfAndLoneLf", R"(printf 'a\r\nb\n')", {"a", "b"}},
        LineCase{"ProgressPiecesDropped", R"(printf '10%%\r20%%\r30%% done\r\n')", {"30% done"}},
        LineCase{"CrAtChunkEndWaitsForLf", "printf '" + X254 + R"(\r\nnext\n')", {X254, "next"}},
        LineCase{"CrLfSplitBetweenWrites", R"(printf 'a\r'; sleep 0.2; printf '\nb\n')", {"a", "b"}},
        LineCase{"EmptyLines", R"(printf 'a\r\n\r\n\nb\r\n')", {"a", "", "", "b"}},
        LineCase{"LastLineWithoutBreak", R"(printf 'a\nlast')", {"a", "last"}},
        LineCase{"LastPieceEndedByLoneCrDropped", R"(printf 'a\nprogress\r')", {"a"}},
        LineCase{"LoneCrBeforeLaterLf", R"(printf 'a\rb\nc\n')", {"b", "c"}},
        LineCase{"StdErrMerged", R"(printf 'out\n'; printf 'err\n' >&2; printf 'out2\n')", {"out", "err", "out2"}},
        LineCase{"Utf8Text", R"(printf 'Đang thực hiện\n')", {"Đang thực hiện"}},
        LineCase{"Utf8SplitBetweenChunks", "printf '" + X254 + R"(ạ\n')", {X254 + "ạ"}},
        LineCase{"InvalidByteReplaced", R"(printf '\377ok\n')", {"\xEF\xBF\xBDok"}},
        LineCase{"ZeroByteCutsTheChunk", R"(printf 'ab\000cd\n')", {"ab"}},
        LineCase{"NoOutput", "true", {}}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(ExecCapturedTest, RawModeKeepsProgressPieces) {
  EXPECT_EQ(RunLines(R"(printf '10%%\r20%%\r\n')", true), (Lines{"10%", "20%"}));
}

TEST(ExecCapturedTest, WithoutSinkAppendsRawText) {
  std::string output = "before:";
  // With no sink in raw mode, the child's bytes are appended after what the string already holds,
  // with the CRs kept.
  kelm::ExecCaptured(R"(printf 'a\r\nb\rc\nd\r')", output, nullptr, true);
  EXPECT_EQ(output, "before:a\r\nb\rc\nd\r");
}

TEST(ExecCapturedTest, WithoutSinkNormalizesInLineMode) {
  std::string output;
  // Line mode ends each line with CR LF. "b" is overwritten by "c", and the trailing "progress\r"
  // is dropped.
  kelm::ExecCaptured(R"(printf 'a\nb\rc\nprogress\r')", output, nullptr, false);
  EXPECT_EQ(output, "a\r\nc\r\n");
}

TEST(ExecCapturedTest, WithSinkLeavesOutputUntouched) {
  std::string output = "keep";
  Lines lines;
  kelm::ExecCaptured("echo hi", output, [&](const std::string &l) { lines.push_back(l); }, false);
  EXPECT_EQ(output, "keep");
  EXPECT_EQ(lines, Lines{"hi"});
}

TEST(ExecCapturedTest, ReturnsTheChildsExitCode) {
  EXPECT_EQ(kelm::ExecCaptured("true", nullptr, false), 0);
  EXPECT_EQ(kelm::ExecCaptured("exit 7", nullptr, false), 7);
  // A child killed by signal 9 is reported as 128 + 9 = 137.
  EXPECT_EQ(kelm::ExecCaptured("kill -9 $$", nullptr, false), 128 + 9);
}

TEST(ExecCapturedTest, UnknownProgramReportsThroughTheShell) {
  Lines lines;
  const int code = kelm::ExecCaptured("kelm-no-such-program", [&](const std::string &l) { lines.push_back(l); }, false);
  // 127 is the shell's code for a command it cannot find. Its error message arrives as one line
  // through the merged stderr.
  EXPECT_EQ(code, 127);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_NE(lines[0].find("kelm-no-such-program"), std::string::npos);
}

TEST(ExecCapturedTest, RunsInTheWorkingFolder) {
  // Canonical resolves symlinks in the temp path, so it matches what pwd prints.
  const auto folder = std::filesystem::canonical(std::filesystem::temp_directory_path());
  EXPECT_EQ(RunLinesIn("pwd", folder.string()), Lines{folder.string()});
}

TEST(ExecCapturedTest, MissingWorkingFolderStartsNothing) {
  Lines lines;
  const int code = kelm::ExecCaptured("echo should-not-run", [&](const std::string &l) { lines.push_back(l); }, false,
                                     nullptr, "/nonexistent/kelm-folder");
  EXPECT_EQ(code, kelm::ExitCodeNotStarted);
  EXPECT_TRUE(lines.empty());
}

TEST(ExecCapturedTest, ExtraEnvironmentReachesTheChildOnly) {
  ::setenv("KELM_RUNNER_VAR", "inherited", 1);
  Lines lines;
  kelm::ExecCaptured(R"(env | grep '^KELM_RUNNER_' | sort)", [&](const std::string &l) { lines.push_back(l); }, false,
                    nullptr, {}, {{"KELM_RUNNER_VAR", "override"}, {"KELM_RUNNER_SECRET", "p w'd"}});
  ::unsetenv("KELM_RUNNER_VAR");
  EXPECT_EQ(lines, (Lines{"KELM_RUNNER_SECRET=p w'd", "KELM_RUNNER_VAR=override"}));
  // The extra variables are not added to the parent's own environment.
  EXPECT_EQ(std::getenv("KELM_RUNNER_SECRET"), nullptr);
}

TEST(ExecCapturedTest, AbortFlagKillsTheChild) {
  std::atomic<bool> abort{true}; // reset by the runner once the child runs
  Lines lines;
  const int code = kelm::ExecCaptured(
      R"(printf 'started\n'; sleep 60; printf 'too late\n')",
      [&](const std::string &l) {
        lines.push_back(l);
        // Setting the flag from the sink after the first line makes the run end during sleep 60,
        // so "too late" never arrives and the code is ExitCodeAborted.
        abort = true;
      },
      false, &abort);
  EXPECT_EQ(code, kelm::ExitCodeAborted);
  EXPECT_EQ(lines, Lines{"started"});
}

TEST(ExecCapturedTest, SinkFailureKillsTheChildAndPassesOn) {
  // The exception thrown by the sink comes out of ExecCaptured, and only that throw is checked.
  EXPECT_THROW(kelm::ExecCaptured(R"(printf 'a\n'; sleep 60)",
                                 [](const std::string &) { throw std::runtime_error("sink failed"); }, false),
               std::runtime_error);
}

struct NormalizeCase {
  std::string input, expected;
};

class NormalizeConsoleTextTest : public ::testing::TestWithParam<NormalizeCase> {};

TEST_P(NormalizeConsoleTextTest, AppliesCarriageReturns) {
  EXPECT_EQ(kelm::NormalizeConsoleText(GetParam().input), GetParam().expected);
}

// A lone CR discards the text before it on its line, so "ab\rx\n" becomes "x\r\n". An LF becomes
// CR LF, and an existing CR LF is kept as it is. A trailing piece ended by CR is dropped, while
// one with no break is kept.
INSTANTIATE_TEST_SUITE_P(Cases, NormalizeConsoleTextTest,
                         ::testing::Values(NormalizeCase{"ab\rx\n", "x\r\n"}, NormalizeCase{"a\r\nb\r\n", "a\r\nb\r\n"},
                                           NormalizeCase{"a\nb", "a\r\nb"}, NormalizeCase{"abc\r", ""},
                                           NormalizeCase{"ok\nabc\rxy", "ok\r\nxy"}, NormalizeCase{"", ""},
                                           NormalizeCase{std::string(2000, '\n'), [] {
                                                           // 2000 LFs are expected to become 2000 CR LF pairs,
                                                           // 4000 bytes in all.
                                                           std::string s;
                                                           for (int i = 0; i < 2000; ++i)
                                                             s += "\r\n";
                                                           return s;
                                                         }()}));

} // namespace
