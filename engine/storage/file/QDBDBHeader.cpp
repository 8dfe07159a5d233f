/*
 * Stores and loads the database header through one shared field list and judges headers by sizes,
 * format and commit mark.
 */
#include "engine/storage/file/QDBDBHeader.h"

#include <cstring>

#include "engine/foundation/streams/LittleEndian.h"
#include "engine/storage/file/QDBDiskPageHeader.h"

namespace qdb {

namespace {

constexpr double kOldestSoundVersion = 2.99;

// The calls follow the stored order without padding: 16 + 2 + 8 + 2 + 2 + 4 + 4 + 4 puts
// WriteChangesState at byte 42, which kWriteChangesStateOffset relies on.
template <class Record, class Visitor>
void DBHeaderFields(Record& R, Visitor& V) {
  V(R.Signature);
  V(R.HeaderSize);
  V(R.Version);
  V(R.PageSize);
  V(R.PageCountInExtent);
  V(R.TotalPageCount);
  V(R.LastUsedPageNo);
  V(R.State);
  V(R.WriteChangesState);
  V(R.Encrypted);
  V(R.Reserved);
}

}  // namespace

void TQDBDBHeader::LoadFrom(const std::uint8_t* Bytes) {
  TLittleEndianReader reader(Bytes);
  DBHeaderFields(*this, reader);
}

void TQDBDBHeader::SaveTo(std::uint8_t* Bytes) const {
  TLittleEndianWriter writer(Bytes);
  DBHeaderFields(*this, writer);
}

// With 10 pages LastUsedPageNo may be -1 to 9; with none, only -1 passes.
bool HeaderRecordsSound(const TQDBDBHeader& Header) {
  const TQDBDBHeader& h = Header;
  return h.HeaderSize >= kDBHeaderSize && h.PageSize > kDiskPageHeaderSize && h.PageCountInExtent != 0 &&
         h.TotalPageCount >= 0 && h.LastUsedPageNo >= -1 && h.LastUsedPageNo < h.TotalPageCount;
}

bool IsSameFileFormat(const TQDBDBHeader& A, const TQDBDBHeader& B) {
  // Page counts, State and WriteChangesState are left out because they change as a file is used.
  // Version is compared by its bytes, so only an identical stored value matches.
  return std::memcmp(A.Signature, B.Signature, sizeof A.Signature) == 0 && A.HeaderSize == B.HeaderSize &&
         std::memcmp(&A.Version, &B.Version, sizeof A.Version) == 0 && A.PageSize == B.PageSize &&
         A.PageCountInExtent == B.PageCountInExtent && A.Encrypted == B.Encrypted &&
         std::memcmp(A.Reserved, B.Reserved, sizeof A.Reserved) == 0;
}

bool IsDBHeaderStart(const std::uint8_t* Bytes, std::int64_t Count) {
  // Count is tested first, so that fewer than 18 bytes are never read.
  return Count >= kSignatureSize + 2 && std::memcmp(Bytes, kDBSignature, kSignatureSize) == 0 &&
         GetLittleEndian<std::int16_t>(Bytes + kSignatureSize) == kDBHeaderSize;
}

bool IsRepairNeeded(const TQDBDBHeader& Header) {
  // The comparison is strict: a file of exactly 2.99 needs no repair on that ground.
  return Header.WriteChangesState != kWriteChangesDone || Header.Version < kOldestSoundVersion;
}

}  // namespace qdb
