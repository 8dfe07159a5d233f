/*
 * Converts the file header to and from its bytes, computes page counts and checks each link of a
 * chain walk.
 */
#include "engine/storage/system/QDBInternalFileHeader.h"

#include <algorithm>

#include "engine/foundation/memory/QDBException.h"
#include "engine/foundation/streams/LittleEndian.h"

namespace qdb {

namespace {

// One list serves loading and saving, so both use the same layout; the order of the calls is the
// order of the bytes.
template <class Record, class Visitor>
void Fields(Record& R, Visitor& V) {
  V(R.HeaderSize);
  V(R.StoredSize);
  V(R.UncompressedSize);
  V(R.CompressionAlgorithm);
}

}  // namespace

void TQDBInternalFileHeader::LoadFrom(const std::uint8_t* Bytes) {
  TLittleEndianReader reader(Bytes);
  Fields(*this, reader);
}

void TQDBInternalFileHeader::SaveTo(std::uint8_t* Bytes) const {
  TLittleEndianWriter writer(Bytes);
  Fields(*this, writer);
}

std::int32_t GetInternalFilePageCount(std::int64_t Size, std::int32_t DataSize) {
  // Adding DataSize - 1 rounds up: with 100, size 90 gives 199 / 100 = 1 and size 91 gives 2.
  return std::int32_t((Size + kInternalFileHeaderSize + DataSize - 1) / DataSize);
}

bool TQDBChainWalk::Follow(std::int32_t NextPageNo) {
  if (NextPageNo == -1) return false;
  const std::int32_t index = std::int32_t(FPages.size());
  // Checked before the push, so a refused link leaves the walk unchanged.
  if (NextPageNo < -1 || std::find(FPages.begin(), FPages.end(), NextPageNo) != FPages.end())
    RaiseChainPageError(index);
  FPages.push_back(NextPageNo);
  return true;
}

void RaiseChainPageError(std::int32_t Index) {
  throw EQDBException(20300, "Error getting %d-th table file page. Probably database is corrupted and needs repair.",
                      {Index});
}

}  // namespace qdb
