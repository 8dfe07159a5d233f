#pragma once
// TScopeExit: runs an action when the scope ends, also when it ends by an exception.
// The action must not raise: it runs in a destructor.

#include <utility>

namespace plat {

template <class F>
class TScopeExit {
public:
  explicit TScopeExit(F Action) : FAction(std::move(Action)) {}
  ~TScopeExit() { FAction(); }
  TScopeExit(const TScopeExit&) = delete;
  TScopeExit& operator=(const TScopeExit&) = delete;

private:
  F FAction;
};

}  // namespace plat
