/*
 * One list of the header's fields drives both loading and saving, so the stored order is set in a
 * single place and the two directions stay in step.
 */
#include "engine/foundation/compression/QDBCompressedStreamBlockHeader.h"

#include "engine/foundation/streams/LittleEndian.h"

namespace qdb {

namespace {

template <class Record, class Visitor>
void BlockHeaderFields(Record& R, Visitor& V) {
  // The visiting order is the stored layout: 4 + 4 + 4 + 8 bytes make the 20.
  V(R.CompressedSize);
  V(R.UncompressedSize);
  V(R.Crc32);
  V(R.OffsetToNextHeader);
}

}  // namespace

void TQDBCompressedStreamBlockHeader::LoadFrom(const std::uint8_t* Bytes) {
  TLittleEndianReader reader(Bytes);
  BlockHeaderFields(*this, reader);
}

void TQDBCompressedStreamBlockHeader::SaveTo(std::uint8_t* Bytes) const {
  TLittleEndianWriter writer(Bytes);
  BlockHeaderFields(*this, writer);
}

}  // namespace qdb
