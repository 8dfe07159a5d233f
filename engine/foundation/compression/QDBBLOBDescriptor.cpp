/*
 * Converts a BLOB descriptor to and from its stored bytes through one shared field list.
 */
#include "engine/foundation/compression/QDBBLOBDescriptor.h"

#include "engine/foundation/streams/LittleEndian.h"

namespace qdb {

namespace {

// The call order here is the stored layout, for loading and saving alike, so moving a line changes
// the format in both directions.
template <class Record, class Visitor>
void BLOBDescriptorFields(Record& R, Visitor& V) {
  V(R.BlockSize);
  V(R.NumBlocks);
  V(R.UncompressedSize);
  V(R.StartPosition);
  V(R.CompressionAlgorithm);
  V(R.CompressionMode);
  V(R.Reserved);
}

}  // namespace

void TQDBBLOBDescriptor::LoadFrom(const std::uint8_t* Bytes) {
  TLittleEndianReader reader(Bytes);
  BLOBDescriptorFields(*this, reader);
}

void TQDBBLOBDescriptor::SaveTo(std::uint8_t* Bytes) const {
  TLittleEndianWriter writer(Bytes);
  BLOBDescriptorFields(*this, writer);
}

}  // namespace qdb
