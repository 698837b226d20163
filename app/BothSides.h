#pragma once
// Work on the two sides of a comparison, the master and the target, at the same time: each
// side has its own connection and structure, so the two share nothing but the server.

#include <exception>
#include <functional>

namespace kelm {

// What each side raised; null for a side that ended well.
struct TSideErrors {
  std::exception_ptr Master;
  std::exception_ptr Target;

  // Raises the master's failure, else the target's; nothing when both ended well.
  void Raise() const;
};

// Runs WORK and keeps what it raised for later.
std::exception_ptr Captured(const std::function<void()> &work);

// Runs MASTER on this thread and TARGET on a worker thread at the same time; returns once
// both have ended.
TSideErrors RunBothSides(const std::function<void()> &master, const std::function<void()> &target);

} // namespace kelm
