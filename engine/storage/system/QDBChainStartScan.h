#pragma once
// FindOnlyChainStart: where a system file of one page type starts, found by reading the
// page headers of the whole file when the directory that names it cannot be read. Every
// page names its type and the next page of its chain; the start is the one page of that
// type in use that no other such page leads to. Only pages the free-space maps mark
// used count (a freed page may hold an older version of the file); a page whose map
// cannot be read counts too, since the file's own start may lie there.

#include <cstdint>

namespace qdb {

class TQDBDiskPageManager;

// The start page, or -1 when no page or more than one could be it.
std::int32_t FindOnlyChainStart(TQDBDiskPageManager& Pages, std::uint16_t PageType);

}  // namespace qdb
