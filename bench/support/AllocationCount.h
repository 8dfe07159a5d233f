#pragma once
// The number of heap allocations the process has made so far. Every allocation is
// counted at malloc itself, so that the C++ heap, ICU and the engine memory manager
// are all seen.

namespace qdb::bench {

long AllocationCount();

}  // namespace qdb::bench
