#pragma once
// The machine's memory as the system reports it.

#include <cstdint>

namespace plat {

// The physical memory of the machine, used or not, in bytes; 0 when the system does
// not say.
std::int64_t PhysicalMemorySize();

}  // namespace plat
