// Work files: made afresh for their owner only, never through a link planted in their
// place, and removed on every way out of the run, a signal included.

#include "app/CommandFiles.h"
#include "app/WorkFiles.h"
#include "support/TestDb.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fstream>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;
using namespace kelm;

namespace {

// A process umask for the length of a test.
class TUmask {
public:
  explicit TUmask(mode_t mask) : fPrevious(::umask(mask)) {}
  ~TUmask() { ::umask(fPrevious); }

private:
  mode_t fPrevious;
};

mode_t ModeOf(const fs::path &path) {
  struct stat st {};
  EXPECT_EQ(::lstat(path.c_str(), &st), 0) << path;
  return st.st_mode;
}

void Write(const fs::path &path, const std::string &text) {
  std::ofstream out(path, std::ios::binary);
  out << text;
}

class WorkFilesTest : public ::testing::Test {
protected:
  void SetUp() override {
    dir = fs::temp_directory_path() / ("kelm-workfiles-" + std::to_string(getpid()));
    outside = dir / "outside";
    fs::create_directories(outside);
    Write(outside / "victim", "victim's own text");
  }
  void TearDown() override {
    std::error_code ec;
    fs::remove_all(dir, ec);
  }

  std::string Victim() const { return testsupport::ReadFile((outside / "victim").string()); }

  fs::path dir, outside;
};

} // namespace

TEST_F(WorkFilesTest, APlantedLinkIsReplacedNeverFollowed) {
  const TUmask permissive(0);
  for (const char *name : {"chuan.sql", "csche.cmd"}) {
    const fs::path path = dir / name;
    fs::create_symlink(outside / "victim", path);
    WriteFreshFile(path.string(), "new text", kWorkFileMode);
    EXPECT_EQ(Victim(), "victim's own text");
    EXPECT_TRUE(S_ISREG(ModeOf(path))) << name;
    EXPECT_EQ(testsupport::ReadFile(path.string()), "new text");
  }
  // A link to a file that does not exist yet is not followed either.
  const fs::path dangling = dir / "func.sql";
  fs::create_symlink(outside / "made-through-the-link", dangling);
  WriteFreshFile(dangling.string(), "x", kWorkFileMode);
  EXPECT_FALSE(fs::exists(outside / "made-through-the-link"));
  EXPECT_TRUE(S_ISREG(ModeOf(dangling)));

  // khac.sql is written beside and renamed into place: the link goes, its target stays.
  const fs::path khac = dir / "khac.sql";
  fs::create_symlink(outside / "victim", khac);
  ReplaceFile(khac.string(), "ALTER TABLE t ADD c integer;\r\n");
  EXPECT_EQ(Victim(), "victim's own text");
  EXPECT_TRUE(S_ISREG(ModeOf(khac)));
  EXPECT_EQ(testsupport::ReadFile(khac.string()), "ALTER TABLE t ADD c integer;\r\n");
}

TEST_F(WorkFilesTest, FilesAreForTheOwnerOnlyWhateverTheUmask) {
  const TUmask permissive(0);
  const fs::path stale = dir / "chuantbl.sql";
  Write(stale, "stale text that is longer than the new one");
  fs::permissions(stale, fs::perms::all);
  WriteFreshFile(stale.string(), "fresh", kWorkFileMode);
  EXPECT_EQ(ModeOf(stale) & 07777, 0600u);
  EXPECT_EQ(testsupport::ReadFile(stale.string()), "fresh");

  WriteCommandFile((dir / "csche.cmd").string(), "true");
  EXPECT_EQ(ModeOf(dir / "csche.cmd") & 07777, 0700u);
  EXPECT_EQ(testsupport::ReadFile((dir / "csche.cmd").string()), "\ntrue\n");

  Write(dir / "khac.sql", "old");
  fs::permissions(dir / "khac.sql", fs::perms::all);
  ReplaceFile((dir / "khac.sql").string(), "new");
  EXPECT_EQ(ModeOf(dir / "khac.sql") & 07777, 0600u);
  // Nothing of the temporary file is left beside it.
  std::size_t entries = 0;
  for ([[maybe_unused]] const auto &entry : fs::directory_iterator(dir))
    ++entries;
  EXPECT_EQ(entries, 4u); // outside, chuantbl.sql, csche.cmd, khac.sql
}

TEST_F(WorkFilesTest, TheSetRemovesItsFilesWhenItGoes) {
  {
    TWorkFileSet files;
    files.Add((dir / "a.sql").string());
    files.Add((dir / "b.cmd").string());
    WriteFreshFile((dir / "a.sql").string(), "a", kWorkFileMode);
    WriteFreshFile((dir / "b.cmd").string(), "b", kCommandFileMode);
    // A file of the set that was never written is no error.
    files.Add((dir / "never.sql").string());
  }
  EXPECT_FALSE(fs::exists(dir / "a.sql"));
  EXPECT_FALSE(fs::exists(dir / "b.cmd"));
  EXPECT_TRUE(fs::exists(outside / "victim"));
}

// A process ended by a signal while a run's files exist removes them first; the signal
// then ends it as it would have.
TEST_F(WorkFilesTest, ASignalThatEndsTheProcessRemovesTheFiles) {
  for (const int signal : {SIGTERM, SIGINT, SIGHUP}) {
    const fs::path path = dir / ("csche-" + std::to_string(signal) + ".cmd");
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      TWorkFileSet files;
      files.Add(path.string());
      WriteFreshFile(path.string(), "psql ...", kCommandFileMode);
      ::raise(signal);
      ::_exit(0); // not reached: the signal ends the process
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status)) << signal;
    EXPECT_EQ(WTERMSIG(status), signal);
    EXPECT_FALSE(fs::exists(path)) << signal;
  }
  // Without a run the signals do what they did before.
  struct sigaction current {};
  ASSERT_EQ(sigaction(SIGTERM, nullptr, &current), 0);
  EXPECT_EQ(current.sa_handler, SIG_DFL);
}
