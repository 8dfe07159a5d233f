#pragma once
// TQDBPageType: the kinds of pages of a database file, stored in every page header,
// with their display names.

#include <cstdint>
#include <string>

namespace qdb {

enum TQDBPageType : std::uint16_t {
  ptUnknown,
  ptEmpty,
  ptEAM,                  // extent allocation map
  ptPFS,                  // page free space map
  ptFileSystemDirectory,  // the system directory
  ptActiveSessionList,
  ptTableList,
  ptTableLocks,
  ptTableMetaData,
  ptTableMostUpdated,
  ptTableRecord,
  ptTableBlob,
  ptTableIndex,
};

// In a page request: a page of any type.
constexpr std::uint16_t AnyPageType = 255;

// The display name of a page type ("TableIndex Page"); 30382 for an unknown code.
std::string GetPageTypeName(std::uint16_t PageType);

// Raises ErrorCode with both display names when the found type is not the expected.
void CheckPageType(std::uint16_t FoundType, std::uint16_t ExpectedType, std::int32_t ErrorCode);

}  // namespace qdb
