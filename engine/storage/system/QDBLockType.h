#pragma once
// The seven kinds of table lock (TQDBLockType): which kinds two sessions may hold on one
// table at once, and when one kind covers another for the same session.

#include "engine/foundation/types/QDBEnums.h"

namespace qdb {

constexpr int kLockTypeCount = ltX + 1;

// Whether another session may be granted Requested while Held is held; symmetric.
bool IsLockCompatible(TQDBLockType Held, TQDBLockType Requested);

// Whether Stronger is at least as strong as Weaker: every kind compatible with Stronger
// is compatible with Weaker too, so holding Stronger keeps out all that Weaker does.
bool IsLockAtLeastAsStrong(TQDBLockType Stronger, TQDBLockType Weaker);

}  // namespace qdb
