#include "engine/storage/file/QDBDBHeader.h"

#include <cstring>

#include "engine/foundation/streams/LittleEndian.h"

namespace qdb {

namespace {

constexpr double kOldestSoundVersion = 2.99;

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

bool IsDBHeaderStart(const std::uint8_t* Bytes, std::int64_t Count) {
  return Count >= kSignatureSize + 2 && std::memcmp(Bytes, kDBSignature, kSignatureSize) == 0 &&
         GetLittleEndian<std::int16_t>(Bytes + kSignatureSize) == kDBHeaderSize;
}

bool IsRepairNeeded(const TQDBDBHeader& Header) {
  return Header.WriteChangesState != kWriteChangesDone || Header.Version < kOldestSoundVersion;
}

}  // namespace qdb
