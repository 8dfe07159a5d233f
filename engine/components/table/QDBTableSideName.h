#pragma once
// SideName: a unique name for a table that stands in for the table Name while it is
// replaced or rebuilt: Prefix, Name and a GUID. Name is shortened so that the whole
// stays within the catalogue's 255 characters with the GUID whole, for a cut GUID
// would leave the later rename or drop by the full name finding nothing.

#include <cstddef>
#include <string>

#include "engine/foundation/formats/QDBGUIDName.h"

namespace qdb {

inline std::string SideName(const std::string& Prefix, const std::string& Name) {
  constexpr std::size_t kMaxTableNameLength = 255;
  constexpr std::size_t kGuidTextLength = 38;
  const std::size_t room = kMaxTableNameLength - kGuidTextLength - Prefix.size() - 1;
  return MakeGUIDName(Prefix + Name.substr(0, room) + "_");
}

}  // namespace qdb
