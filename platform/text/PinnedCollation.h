#pragma once
// The engine's collation: ICU's root collation with every attribute that decides the
// order set explicitly, so that a change of ICU's defaults cannot reorder stored indexes
// behind our back.

#include <unicode/ucol.h>

namespace plat {

// The collation at Strength, for the caller to close; aborts when ICU cannot open it.
UCollator* OpenPinnedCollation(UColAttributeValue Strength);

// Without its collation the engine cannot order a single index, and ICU's root
// collation is built into its data library: failing to open or read it means a broken
// installation, not an error a caller could handle. Reports Status and aborts.
[[noreturn]] void CollationUnavailable(UErrorCode Status);

}  // namespace plat
