#include "engine/storage/system/QDBLockType.h"

namespace qdb {
namespace {

// Held lock (row) against requested lock (column), in the order of TQDBLockType.
constexpr bool kCompatible[kLockTypeCount][kLockTypeCount] = {
    //      IS     S      SIRW   XIRW   RW     U      X
    /*IS*/ {true, true, true, true, true, true, false},
    /*S*/ {true, true, true, true, false, true, false},
    /*SIRW*/ {true, true, true, false, true, true, false},
    /*XIRW*/ {true, true, false, false, false, true, false},
    /*RW*/ {true, false, true, false, false, true, false},
    /*U*/ {true, true, true, true, true, true, false},
    /*X*/ {false, false, false, false, false, false, false},
};

}  // namespace

bool IsLockCompatible(TQDBLockType Held, TQDBLockType Requested) { return kCompatible[Held][Requested]; }

bool IsLockAtLeastAsStrong(TQDBLockType Stronger, TQDBLockType Weaker) {
  for (int kind = 0; kind < kLockTypeCount; ++kind)
    if (kCompatible[Stronger][kind] && !kCompatible[Weaker][kind]) return false;
  return true;
}

}  // namespace qdb
