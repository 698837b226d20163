#pragma once
// TScopeExit: runs an action when the scope it was made in is left, however it is left.

#include <utility>

namespace vex {

template <typename TAction>
class TScopeExit {
public:
  explicit TScopeExit(TAction aAction) : fAction(std::move(aAction)) {}
  ~TScopeExit() { fAction(); }
  TScopeExit(const TScopeExit &) = delete;
  TScopeExit &operator=(const TScopeExit &) = delete;

private:
  TAction fAction;
};

} // namespace vex
