/*
 * Converts the lock-byte record to and from its packed bytes through one field list shared by both
 * directions, so loading and saving cannot differ in order or width.
 */
#include "engine/storage/file/QDBLockedBytes.h"

#include "engine/foundation/streams/LittleEndian.h"

namespace qdb {

namespace {

template <class Record, class Visitor>
void LockedBytesFields(Record& R, Visitor& V) {
  V(R.LockedByteSize);
  V(R.FSMByte);
  V(R.TablesByte);
  V(R.DBHeaderByte);
  V(R.Reserved);
}

}  // namespace

void TQDBLockedBytes::LoadFrom(const std::uint8_t* Bytes) {
  TLittleEndianReader reader(Bytes);
  LockedBytesFields(*this, reader);
}

void TQDBLockedBytes::SaveTo(std::uint8_t* Bytes) const {
  TLittleEndianWriter writer(Bytes);
  LockedBytesFields(*this, writer);
}

}  // namespace qdb
