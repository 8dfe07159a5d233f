#pragma once
// The whole content of a stream as bytes, read without moving its position.

#include <cstdint>
#include <string>

#include "platform/rtl/Stream.h"

namespace qdb::test {

inline std::string StreamContent(plat::TStream& Stream) {
  const std::int64_t position = Stream.Position();
  std::string bytes(Stream.Size(), '\0');
  Stream.SetPosition(0);
  Stream.ReadBuffer(bytes.data(), static_cast<std::int32_t>(bytes.size()));
  Stream.SetPosition(position);
  return bytes;
}

}  // namespace qdb::test
