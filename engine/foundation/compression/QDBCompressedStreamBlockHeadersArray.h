#pragma once
// TQDBCompressedStreamBlockHeadersArray: the header of every block of a compressed
// BLOB value with the position of that header in the holding stream, in block order.
// Its capacity follows TQDBGrowthRule with steps of 10 up to 10000.

#include <cstdint>
#include <memory>

#include "engine/foundation/compression/QDBCompressedStreamBlockHeader.h"
#include "engine/foundation/containers/QDBGrowthRule.h"

namespace qdb {

class TQDBCompressedStreamBlockHeadersArray {
public:
  TQDBCompressedStreamBlockHeadersArray() : FGrowth(10, 10000) {}
  TQDBCompressedStreamBlockHeadersArray(const TQDBCompressedStreamBlockHeadersArray&) = delete;
  TQDBCompressedStreamBlockHeadersArray& operator=(const TQDBCompressedStreamBlockHeadersArray&) = delete;

  // ItemCount becomes NewSize; new entries are zero.
  void SetSize(std::int64_t NewSize);
  void AppendItem(const TQDBCompressedStreamBlockHeader& Value, std::int64_t Pos);
  void SetItem(std::int64_t Index, const TQDBCompressedStreamBlockHeader& Value, std::int64_t Pos);

  const TQDBCompressedStreamBlockHeader& Items(std::int64_t Index) const { return FEntries[Index].Header; }
  std::int64_t Positions(std::int64_t Index) const { return FEntries[Index].Position; }
  std::int64_t ItemCount() const { return FItemCount; }
  std::int64_t AllocItemCount() const { return FAllocItemCount; }

private:
  struct TEntry {
    TQDBCompressedStreamBlockHeader Header;
    std::int64_t Position = 0;
  };

  std::unique_ptr<TEntry[]> FEntries;
  std::int64_t FItemCount = 0;
  std::int64_t FAllocItemCount = 0;
  TQDBGrowthRule FGrowth;
};

}  // namespace qdb
