/*
 * Fills a GUID with random bytes, stamps the version and variant bits over them, and formats GUIDs
 * as text.
 */
#include "platform/os/GUID.h"

#include "platform/os/Random.h"
#include "platform/rtl/Format.h"

namespace plat {

TGUID CreateGUID() {
  TGUID guid;
  RandomBytes(&guid, sizeof guid);
  // Only the top four bits are replaced: 0xABCD becomes 0x4BCD.
  guid.D3 = static_cast<std::uint16_t>((guid.D3 & 0x0FFF) | 0x4000);  // version 4
  // Only the top two bits are replaced: 0xFF becomes 0xBF.
  guid.D4[0] = static_cast<std::uint8_t>((guid.D4[0] & 0x3F) | 0x80);  // variant 1 (RFC 4122)
  return guid;
}

std::string GUIDToString(const TGUID& Guid) {
  const std::uint8_t* d = Guid.D4;
  return Format("{%.8X-%.4X-%.4X-%.2X%.2X-%.2X%.2X%.2X%.2X%.2X%.2X}",
                {Guid.D1, unsigned{Guid.D2}, unsigned{Guid.D3}, unsigned{d[0]}, unsigned{d[1]}, unsigned{d[2]},
                 unsigned{d[3]}, unsigned{d[4]}, unsigned{d[5]}, unsigned{d[6]}, unsigned{d[7]}});
}

}  // namespace plat
