#pragma once
// The session number of the storage tests that work as one session alone.

#include <cstdint>

namespace qdb::test {

inline constexpr std::int32_t kSession = 0;

}  // namespace qdb::test
