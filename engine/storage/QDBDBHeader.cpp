/*
 * Converts the database header to and from its little-endian bytes, and answers two questions
 * about it: whether some bytes begin such a header, and whether its state calls for a repair. Both
 * conversions must list the fields in the same order.
 */
#include "engine/storage/QDBDBHeader.h"

#include <cstring>

#include "engine/foundation/LittleEndian.h"

namespace qdb {

namespace {

constexpr double kOldestSoundVersion = 2.99;

}  // namespace

void TQDBDBHeader::LoadFrom(const std::uint8_t* Bytes) {
  TLittleEndianReader r(Bytes);
  r.GetBytes(Signature, sizeof Signature);
  r.Get(HeaderSize);
  r.Get(Version);
  r.Get(PageSize);
  r.Get(PageCountInExtent);
  r.Get(TotalPageCount);
  r.Get(LastUsedPageNo);
  r.Get(State);
  r.Get(WriteChangesState);
  r.Get(Encrypted);
  r.GetBytes(Reserved, sizeof Reserved);
}

void TQDBDBHeader::SaveTo(std::uint8_t* Bytes) const {
  TLittleEndianWriter w(Bytes);
  w.PutBytes(Signature, sizeof Signature);
  w.Put(HeaderSize);
  w.Put(Version);
  w.Put(PageSize);
  w.Put(PageCountInExtent);
  w.Put(TotalPageCount);
  w.Put(LastUsedPageNo);
  w.Put(State);
  w.Put(WriteChangesState);
  w.Put(Encrypted);
  w.PutBytes(Reserved, sizeof Reserved);
}

// Count is tested first, so a short buffer is not read past its end. The signature and the two
// size bytes after it are enough; the rest of the header need not be there.
bool IsDBHeaderStart(const std::uint8_t* Bytes, std::int64_t Count) {
  return Count >= kSignatureSize + 2 && std::memcmp(Bytes, kDBSignature, kSignatureSize) == 0 &&
         GetLittleEndian<std::int16_t>(Bytes + kSignatureSize) == kDBHeaderSize;
}

// Either condition is enough: version 2.98 gives true even when the write state is done.
bool IsRepairNeeded(const TQDBDBHeader& Header) {
  return Header.WriteChangesState != kWriteChangesDone || Header.Version < kOldestSoundVersion;
}

}  // namespace qdb
