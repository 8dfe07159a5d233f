#pragma once
// The machine's memory as the system reports it, and the heap's free memory given
// back to it.

#include <cstdint>

namespace plat {

// The physical memory of the machine, used or not, in bytes; 0 when the system does
// not say.
std::int64_t PhysicalMemorySize();

// Gives the free memory of the heap back to the system: the heap keeps what a large
// working set freed for the next allocations, resident, until asked.
void GiveFreeHeapMemoryBack();

// Gives the heap's free memory back when it ends: a member declared first in an
// object that frees much when it goes, so that it runs once all of it is freed.
class THeapGiveBack {
public:
  THeapGiveBack() = default;
  THeapGiveBack(const THeapGiveBack&) = delete;
  THeapGiveBack& operator=(const THeapGiveBack&) = delete;
  ~THeapGiveBack() { GiveFreeHeapMemoryBack(); }
};

}  // namespace plat
