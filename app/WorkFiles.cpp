#include "app/WorkFiles.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <stdexcept>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kelm {

namespace {

std::string SystemError() { return std::strerror(errno); }

// Writes all of BYTES to FD; false on a write error (errno tells which).
bool WriteAll(int fd, const std::string &bytes) {
  const char *data = bytes.data();
  std::size_t left = bytes.size();
  while (left > 0) {
    const ssize_t written = ::write(fd, data, left);
    if (written < 0) {
      if (errno == EINTR)
        continue;
      return false;
    }
    data += written;
    left -= static_cast<std::size_t>(written);
  }
  return true;
}

// Gives FD exactly MODE (the umask only ever narrows what open asks for), writes BYTES and
// closes it. Throws naming PATH; FD is closed either way.
void FillAndClose(int fd, const std::string &path, const std::string &bytes, mode_t mode) {
  std::string failure;
  if (::fchmod(fd, mode) != 0)
    failure = "Cannot set the permissions of file " + path + ": " + SystemError();
  else if (!WriteAll(fd, bytes))
    failure = "Cannot write file " + path + ": " + SystemError();
  if (::close(fd) != 0 && failure.empty())
    failure = "Cannot write file " + path + ": " + SystemError();
  if (!failure.empty())
    throw std::runtime_error(failure);
}

// ---------------------------------------------------------------------------------------
// The paths a signal handler removes. The handler may run at any moment on any thread, so
// it reads only fixed slots: a slot's path is complete before the slot reads as ready.

constexpr std::size_t kSlotCount = 64;
constexpr std::size_t kSlotPathSize = 4096;

enum TSlotState : int { slotFree = 0, slotTaken = 1, slotReady = 2 };

struct TSlot {
  std::atomic<int> State{slotFree};
  char Path[kSlotPathSize];
};

std::array<TSlot, kSlotCount> gSlots;
static_assert(std::atomic<int>::is_always_lock_free, "the signal handler reads the slots' states");

constexpr std::array<int, 4> kSignals = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};
std::array<struct sigaction, kSignals.size()> gPrevious;
std::array<bool, kSignals.size()> gInstalled{};
std::mutex gLock; // slots being taken and the handlers being installed; never in the handler
int gSets = 0;

extern "C" void RemoveWorkFilesOnSignal(int signal) {
  const int savedErrno = errno;
  for (TSlot &slot : gSlots)
    if (slot.State.load(std::memory_order_acquire) == slotReady)
      ::unlink(slot.Path);
  // Then what the signal would have done without us: the handler that was there before,
  // else the default action (ending the process), which follows once this handler returns.
  for (std::size_t i = 0; i < kSignals.size(); ++i) {
    if (kSignals[i] != signal)
      continue;
    const struct sigaction &previous = gPrevious[i];
    if ((previous.sa_flags & SA_SIGINFO) == 0 && previous.sa_handler != SIG_DFL && previous.sa_handler != SIG_IGN) {
      previous.sa_handler(signal);
    } else {
      struct sigaction fallback {};
      fallback.sa_handler = SIG_DFL;
      sigemptyset(&fallback.sa_mask);
      ::sigaction(signal, &fallback, nullptr);
      ::raise(signal);
    }
  }
  errno = savedErrno;
}

// With the first set the handler comes in, with the last one it goes again. A signal that
// the process ignores (as under nohup) stays ignored.
void InstallHandlers() {
  for (std::size_t i = 0; i < kSignals.size(); ++i) {
    struct sigaction current {};
    if (::sigaction(kSignals[i], nullptr, &current) != 0 ||
        ((current.sa_flags & SA_SIGINFO) == 0 && current.sa_handler == SIG_IGN))
      continue;
    struct sigaction ours {};
    ours.sa_handler = RemoveWorkFilesOnSignal;
    sigemptyset(&ours.sa_mask);
    ours.sa_flags = SA_RESTART;
    gInstalled[i] = ::sigaction(kSignals[i], &ours, &gPrevious[i]) == 0;
  }
}

void RestoreHandlers() {
  for (std::size_t i = 0; i < kSignals.size(); ++i)
    if (std::exchange(gInstalled[i], false))
      ::sigaction(kSignals[i], &gPrevious[i], nullptr);
}

// A slot holding PATH for the handler; -1 when none is free or the path does not fit (the
// file is then still removed at the end of the run, only not on a signal).
int TakeSlot(const std::string &path) {
  if (path.size() >= kSlotPathSize || path.find('\0') != std::string::npos)
    return -1;
  std::lock_guard guard(gLock);
  for (std::size_t i = 0; i < gSlots.size(); ++i) {
    int expected = slotFree;
    if (gSlots[i].State.compare_exchange_strong(expected, slotTaken)) {
      std::memcpy(gSlots[i].Path, path.c_str(), path.size() + 1);
      gSlots[i].State.store(slotReady, std::memory_order_release);
      return static_cast<int>(i);
    }
  }
  return -1;
}

void FreeSlot(int slot) noexcept {
  if (slot >= 0)
    gSlots[static_cast<std::size_t>(slot)].State.store(slotFree, std::memory_order_release);
}

} // namespace

void WriteFreshFile(const std::string &path, const std::string &bytes, mode_t mode) {
  // A link is removed, not followed; a stale file goes with its permissions and owner.
  if (::unlink(path.c_str()) != 0 && errno != ENOENT)
    throw std::runtime_error("Cannot remove the old file " + path + ": " + SystemError());
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
  if (fd < 0)
    throw std::runtime_error("Cannot create file " + path + ": " + SystemError());
  FillAndClose(fd, path, bytes, mode);
}

void ReplaceFile(const std::string &path, const std::string &bytes, mode_t mode) {
  const std::filesystem::path target(path);
  const std::filesystem::path folder = target.has_parent_path() ? target.parent_path() : ".";
  std::string temporary = (folder / ("." + target.filename().string() + ".XXXXXX")).string();
  TWorkFileSet pending; // the temporary file goes, whatever happens, once renamed or not
  const int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
  if (fd < 0)
    throw std::runtime_error("Cannot create a temporary file for " + path + ": " + SystemError());
  pending.Add(temporary);
  FillAndClose(fd, temporary, bytes, mode);
  if (::rename(temporary.c_str(), path.c_str()) != 0)
    throw std::runtime_error("Cannot replace file " + path + ": " + SystemError());
}

TWorkFileSet::TWorkFileSet() {
  std::lock_guard guard(gLock);
  if (gSets++ == 0)
    InstallHandlers();
}

TWorkFileSet::~TWorkFileSet() {
  RemoveAll();
  std::lock_guard guard(gLock);
  if (--gSets == 0)
    RestoreHandlers();
}

void TWorkFileSet::Add(const std::string &path) {
  if (std::find(fPaths.begin(), fPaths.end(), path) != fPaths.end())
    return;
  fPaths.reserve(fPaths.size() + 1);
  fSlots.reserve(fSlots.size() + 1);
  fSlots.push_back(TakeSlot(path));
  fPaths.push_back(path);
}

void TWorkFileSet::RemoveAll() noexcept {
  for (std::size_t i = 0; i < fPaths.size(); ++i) {
    ::unlink(fPaths[i].c_str());
    FreeSlot(fSlots[i]);
  }
  fPaths.clear();
  fSlots.clear();
}

} // namespace kelm
