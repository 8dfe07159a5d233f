/*
 * Builds unique names by appending a newly created GUID to a prefix.
 */
#include "engine/foundation/formats/QDBGUIDName.h"

#include "platform/os/GUID.h"

namespace qdb {

std::string MakeGUIDName(std::string_view Prefix) {
  return std::string(Prefix) + plat::GUIDToString(plat::CreateGUID());
}

}  // namespace qdb
