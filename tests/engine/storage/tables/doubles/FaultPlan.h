#pragma once
// FaultPlan: makes the Nth record or index change of a test fail, by raising or (where
// the operation can answer false) by refusing. Every change of the record manager and
// the indexes of one table counts as one call.

#include <cstdint>

#include "engine/foundation/memory/QDBException.h"

namespace qdb::test {

struct FaultPlan {
  int FailAtCall = 0;  // 0: never
  bool Refuse = false;
  int Calls = 0;

  // Counts a call that cannot refuse: raises when it is the one planned.
  void Step() {
    if (++Calls == FailAtCall) throw EQDBException(99001, "Injected fault");
  }
  // Counts a call that can refuse: false when it is the one planned and refusals are
  // asked for, raises when it is planned otherwise.
  bool Allow() {
    if (++Calls != FailAtCall) return true;
    if (Refuse) return false;
    throw EQDBException(99001, "Injected fault");
  }
};

}  // namespace qdb::test
