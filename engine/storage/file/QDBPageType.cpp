/*
 * Names page types and checks them; since the mismatch text needs both names, a type code of
 * PageTypeCount or above raises 30382 there instead of the caller's ErrorCode.
 */
#include "engine/storage/file/QDBPageType.h"

#include "engine/foundation/memory/QDBException.h"
#include "engine/foundation/types/QDBNameTables.h"

namespace qdb {

std::string GetPageTypeName(std::uint16_t PageType) {
  if (PageType >= PageTypeCount) throw EQDBException(30382, "Unknown Page Type: (%d)", {int(PageType)});
  return PageTypeNames[PageType];
}

void CheckPageType(std::uint16_t FoundType, std::uint16_t ExpectedType, std::int32_t ErrorCode) {
  if (FoundType == ExpectedType) return;
  throw EQDBException(ErrorCode, "Wrong page type. Found '%s', but expecting: '%s'",
                      {GetPageTypeName(FoundType), GetPageTypeName(ExpectedType)});
}

}  // namespace qdb
