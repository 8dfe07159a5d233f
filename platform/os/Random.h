#pragma once
// The process's one pseudo-random generator, seeded from the system when first used,
// so that two processes never draw the same sequence. Safe to call from any thread.

#include <cstddef>
#include <cstdint>

namespace plat {

// A number from 0 up to but not including Range; 0 when Range is below 1.
std::int32_t Random(std::int32_t Range);

// Fills Count bytes with random values.
void RandomBytes(void* Buffer, std::size_t Count);

}  // namespace plat
