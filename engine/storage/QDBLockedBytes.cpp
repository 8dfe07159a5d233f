/*
 * Copies the locked-bytes record between its fields and a little-endian image in sequence, so a
 * change to one method's field order must be made in the other too.
 */
#include "engine/storage/QDBLockedBytes.h"

#include "engine/foundation/LittleEndian.h"

namespace qdb {

void TQDBLockedBytes::LoadFrom(const std::uint8_t* Bytes) {
  TLittleEndianReader r(Bytes);
  r.Get(LockedByteSize);
  r.Get(FSMByte);
  r.Get(TablesByte);
  r.Get(DBHeaderByte);
  r.GetBytes(Reserved, sizeof Reserved);
}

void TQDBLockedBytes::SaveTo(std::uint8_t* Bytes) const {
  TLittleEndianWriter w(Bytes);
  w.Put(LockedByteSize);
  w.Put(FSMByte);
  w.Put(TablesByte);
  w.Put(DBHeaderByte);
  w.PutBytes(Reserved, sizeof Reserved);
}

}  // namespace qdb
