#include "platform/os/SysResult.h"

#include <cstring>

namespace plat {

namespace {

// strerror_r comes in two shapes: the GNU one returns the text, the POSIX one fills
// the buffer and returns an int. Either call lands in one of these.
[[maybe_unused]] const char* PickMessage(const char* Result, const char*) { return Result; }
[[maybe_unused]] const char* PickMessage(int, const char* Buffer) { return Buffer; }

}  // namespace

std::string SysErrorMessage(int ErrorCode) {
  char buffer[256] = {};
  return PickMessage(strerror_r(ErrorCode, buffer, sizeof buffer), buffer);
}

}  // namespace plat
