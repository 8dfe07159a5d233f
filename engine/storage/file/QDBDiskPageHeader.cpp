/*
 * Converts page headers between the struct and the little-endian bytes at the start of a page
 * buffer. DiskPageHeaderFields fixes one field order for loading and saving, and the reserved
 * bytes are handled separately after it. The Get and Set functions skip the struct and reach
 * single fields in the buffer by offset, so those offsets must agree with the order of the visits.
 */
#include "engine/storage/file/QDBDiskPageHeader.h"

#include "engine/foundation/streams/LittleEndian.h"

namespace qdb {

namespace {

// Every field but the reserved bytes, which a fresh format leaves alone.
template <class Record, class Visitor>
void DiskPageHeaderFields(Record& R, Visitor& V) {
  // The order is the disk layout: 4 signature bytes put State at 4, PageType at 8, NextPageNo at
  // 10 and CRC32 at 14; three single bytes from 18 put the cipher at 20, and ObjectID follows
  // MACType at 22.
  V(R.Signature);
  V(R.State);
  V(R.PageType);
  V(R.NextPageNo);
  V(R.CRC32);
  V(R.CRCType);
  V(R.HashType);
  V(R.Cipherype);
  V(R.MACType);
  V(R.ObjectID);
  V(R.RecordID.PageNo);
  V(R.RecordID.ItemNo);
}

}  // namespace

void TQDBDiskPageHeader::LoadFrom(const std::uint8_t* Bytes) {
  TLittleEndianReader reader(Bytes);
  DiskPageHeaderFields(*this, reader);
  // Must come last: these 8 bytes close the 40-byte header, at 32 to 39.
  reader(Reserved);
}

void TQDBDiskPageHeader::SaveFieldsTo(std::uint8_t* Bytes) const {
  TLittleEndianWriter writer(Bytes);
  DiskPageHeaderFields(*this, writer);
}

void TQDBDiskPageHeader::SaveTo(std::uint8_t* Bytes) const {
  TLittleEndianWriter writer(Bytes);
  DiskPageHeaderFields(*this, writer);
  writer(Reserved);
}

// The values come from the struct's member defaults, so changing a default changes what fresh
// pages hold on disk.
void InitPageHeader(std::uint8_t* Bytes) { TQDBDiskPageHeader().SaveFieldsTo(Bytes); }

std::int32_t GetPageState(const std::uint8_t* Header) { return GetLittleEndian<std::int32_t>(Header + kPageStateOffset); }
void SetPageState(std::uint8_t* Header, std::int32_t State) { PutLittleEndian(Header + kPageStateOffset, State); }
std::uint16_t GetPageType(const std::uint8_t* Header) { return GetLittleEndian<std::uint16_t>(Header + kPageTypeOffset); }
void SetPageType(std::uint8_t* Header, std::uint16_t PageType) { PutLittleEndian(Header + kPageTypeOffset, PageType); }
std::int32_t GetNextPageNo(const std::uint8_t* Header) {
  return GetLittleEndian<std::int32_t>(Header + kPageNextPageNoOffset);
}
void SetNextPageNo(std::uint8_t* Header, std::int32_t NextPageNo) {
  PutLittleEndian(Header + kPageNextPageNoOffset, NextPageNo);
}
std::int32_t GetPageObjectID(const std::uint8_t* Header) {
  return GetLittleEndian<std::int32_t>(Header + kPageObjectIDOffset);
}
void SetPageObjectID(std::uint8_t* Header, std::int32_t ObjectID) {
  PutLittleEndian(Header + kPageObjectIDOffset, ObjectID);
}
std::uint32_t GetPageCRC32(const std::uint8_t* Header) { return GetLittleEndian<std::uint32_t>(Header + kPageCRC32Offset); }
void SetPageCRC32(std::uint8_t* Header, std::uint32_t CRC32) { PutLittleEndian(Header + kPageCRC32Offset, CRC32); }
// The cipher takes a single byte, so no byte order conversion is needed.
TQDBCryptoAlgorithm GetPageCipher(const std::uint8_t* Header) { return TQDBCryptoAlgorithm(Header[kPageCipherOffset]); }
void SetPageCipher(std::uint8_t* Header, TQDBCryptoAlgorithm Cipher) { Header[kPageCipherOffset] = Cipher; }

}  // namespace qdb
