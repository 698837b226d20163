#pragma once
// The work files of an update run: scripts, command files and "khac.sql" in the work folder.
//
// The work folder may be shared with other users or hold what an earlier run left behind,
// so a work file is always made anew: whatever sits at its path (a stale file, a symbolic
// link planted there) is removed first and the file is created exclusively, without
// following a link, with owner-only permissions whatever the umask says. The run's files
// are removed when the run ends, by any exit path the process controls: success, a
// failure, an error passed on, or a signal that ends the process (SIGINT, SIGTERM, SIGHUP,
// SIGQUIT).

#include <sys/types.h>

#include <string>
#include <vector>

namespace kelm {

// Permissions of a work file the run only reads, and of a command file a shell runs.
inline constexpr mode_t kWorkFileMode = 0600;
inline constexpr mode_t kCommandFileMode = 0700;

// Writes BYTES to PATH as a new file with permissions MODE: what was at PATH is removed
// first, and the file is created exclusively (O_CREAT | O_EXCL | O_NOFOLLOW), so nothing
// that appears there meanwhile is written through. Throws std::runtime_error naming PATH.
void WriteFreshFile(const std::string &path, const std::string &bytes, mode_t mode);

// Writes BYTES to a new temporary file beside PATH and renames it to PATH: PATH holds
// either what it held before or the whole new text, never a part of it, and a symbolic
// link at PATH is replaced, not followed. Throws std::runtime_error naming PATH.
void ReplaceFile(const std::string &path, const std::string &bytes, mode_t mode = kWorkFileMode);

// The work files of one run. A path added is removed by RemoveAll, when the set goes away,
// or when a signal ends the process while the set lives (the signal's own action follows).
class TWorkFileSet {
public:
  TWorkFileSet();
  ~TWorkFileSet();
  TWorkFileSet(const TWorkFileSet &) = delete;
  TWorkFileSet &operator=(const TWorkFileSet &) = delete;

  // PATH becomes a work file of the set (before it is written, so that a signal arriving
  // while it is written still removes it).
  void Add(const std::string &path);
  // Removes every work file of the set that exists.
  void RemoveAll() noexcept;
  const std::vector<std::string> &Paths() const { return fPaths; }

private:
  std::vector<std::string> fPaths;
  std::vector<int> fSlots; // where the signal handler finds them
};

} // namespace kelm
