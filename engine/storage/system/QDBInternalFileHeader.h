#pragma once
// The internal files of a database file: chains of pages of one page type, linked
// through the NextPageNo of their page headers, whose content starts behind a 10-byte
// file header at the start of the first page's data part. Content byte n lies at
// chain offset n + 10. This header holds what both kinds of internal file share: the
// file header, the page count of a content size, and the walk along a chain that
// refuses links that loop or name no page.

#include <cstdint>
#include <vector>

#include "engine/foundation/compression/QDBCompression.h"

namespace qdb {

// The session that changes the system files and creates the direct files' pages.
constexpr std::int32_t kSystemSessionID = -2;

constexpr std::int32_t kInternalFileHeaderSize = 10;

struct TQDBInternalFileHeader {
  std::uint8_t HeaderSize = kInternalFileHeaderSize;
  // Count of content bytes in the chain, after compression.
  std::int32_t StoredSize = 0;
  // Transacted files only; 0 in direct files.
  std::int32_t UncompressedSize = 0;
  TQDBCompressionAlgorithm CompressionAlgorithm = acaNone;

  void LoadFrom(const std::uint8_t* Bytes);
  void SaveTo(std::uint8_t* Bytes) const;
};

// The pages a content of Size bytes needs: ceil((Size + 10) / DataSize).
std::int32_t GetInternalFilePageCount(std::int64_t Size, std::int32_t DataSize);

// Follows a chain one link at a time. A link is refused with 20300 (the number of
// links followed as its argument) when it names no page (below -1) or a page already
// passed, so that no walk runs forever on a damaged chain.
class TQDBChainWalk {
public:
  explicit TQDBChainWalk(std::int32_t StartPageNo) : FPages{StartPageNo} {}

  std::int32_t CurrentPageNo() const { return FPages.back(); }
  // The page numbers passed so far, in chain order, the current one last.
  const std::vector<std::int32_t>& Pages() const { return FPages; }
  // Moves to NextPageNo; False at the end of the chain (-1).
  bool Follow(std::int32_t NextPageNo);

private:
  std::vector<std::int32_t> FPages;
};

// 20300 "Error getting %d-th table file page. ...".
[[noreturn]] void RaiseChainPageError(std::int32_t Index);

}  // namespace qdb
