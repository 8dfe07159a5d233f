#pragma once
// TGUID: random (version 4) GUIDs and their text form
// "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}", upper-case hex.

#include <cstdint>
#include <string>

namespace plat {

struct TGUID {
  std::uint32_t D1;
  std::uint16_t D2;
  std::uint16_t D3;
  std::uint8_t D4[8];
};

// A new GUID from the process's random generator, marked as version 4, variant 1.
TGUID CreateGUID();

std::string GUIDToString(const TGUID& Guid);

}  // namespace plat
