/*
 * Reads the total RAM through sysinfo and trims the heap through malloc_trim.
 */
#include "platform/os/SystemMemory.h"

#include <malloc.h>
#include <sys/sysinfo.h>

namespace plat {

std::int64_t PhysicalMemorySize() {
  struct sysinfo info {};
  if (sysinfo(&info) != 0) return 0;
  // totalram counts units of mem_unit bytes, hence the product; it is widened first to multiply in
  // 64 bits.
  return static_cast<std::int64_t>(info.totalram) * info.mem_unit;
}

void GiveFreeHeapMemoryBack() { malloc_trim(0); }

}  // namespace plat
