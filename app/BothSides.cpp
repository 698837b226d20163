/*
 * Runs master and target work at once, catching each side's exception so none escapes a thread;
 * Raise rethrows the master's first.
 */
#include "app/BothSides.h"

#include <thread>

namespace kelm {

void TSideErrors::Raise() const {
  if (Master)
    std::rethrow_exception(Master);
  if (Target)
    std::rethrow_exception(Target);
}

std::exception_ptr Captured(const std::function<void()> &work) {
  try {
    work();
  } catch (...) {
    return std::current_exception();
  }
  return nullptr;
}

TSideErrors RunBothSides(const std::function<void()> &master, const std::function<void()> &target) {
  TSideErrors errors;
  std::thread worker([&] { errors.Target = Captured(target); });
  errors.Master = Captured(master);
  // Join before returning, because the worker writes errors.Target through a reference to this
  // frame.
  worker.join();
  return errors;
}

} // namespace kelm
