/*
 * Converts page headers to and from little-endian bytes, and reads or changes the state and type
 * directly in a raw header. The fixed offsets of those accessors must agree with the field order
 * in LoadFrom and SaveFieldsTo, or the two ways would touch different bytes.
 */
#include "engine/storage/QDBDiskPageHeader.h"

#include "engine/foundation/LittleEndian.h"

namespace qdb {

void TQDBDiskPageHeader::LoadFrom(const std::uint8_t* Bytes) {
  TLittleEndianReader r(Bytes);
  r.GetBytes(Signature, sizeof Signature);
  r.Get(State);
  r.Get(PageType);
  r.Get(NextPageNo);
  r.Get(CRC32);
  r.Get(CRCType);
  r.Get(HashType);
  r.Get(Cipherype);
  r.Get(MACType);
  r.Get(ObjectID);
  r.Get(RecordID.PageNo);
  r.Get(RecordID.ItemNo);
  r.GetBytes(Reserved, sizeof Reserved);
}

// Stops before Reserved, so those bytes of the target keep what they held.
void TQDBDiskPageHeader::SaveFieldsTo(std::uint8_t* Bytes) const {
  TLittleEndianWriter w(Bytes);
  w.PutBytes(Signature, sizeof Signature);
  w.Put(State);
  w.Put(PageType);
  w.Put(NextPageNo);
  w.Put(CRC32);
  w.Put(CRCType);
  w.Put(HashType);
  w.Put(Cipherype);
  w.Put(MACType);
  w.Put(ObjectID);
  w.Put(RecordID.PageNo);
  w.Put(RecordID.ItemNo);
}

// Reserved is placed by counting back from the header's end, which holds only while it is the last
// field.
void TQDBDiskPageHeader::SaveTo(std::uint8_t* Bytes) const {
  SaveFieldsTo(Bytes);
  TLittleEndianWriter(Bytes + kDiskPageHeaderSize - sizeof Reserved).PutBytes(Reserved, sizeof Reserved);
}

// Writes the values of a default-constructed header; the reserved bytes are not cleared here.
void InitPageHeader(std::uint8_t* Bytes) { TQDBDiskPageHeader().SaveFieldsTo(Bytes); }

std::int32_t GetPageState(const std::uint8_t* Header) { return GetLittleEndian<std::int32_t>(Header + kPageStateOffset); }
void SetPageState(std::uint8_t* Header, std::int32_t State) { PutLittleEndian(Header + kPageStateOffset, State); }
std::uint16_t GetPageType(const std::uint8_t* Header) { return GetLittleEndian<std::uint16_t>(Header + kPageTypeOffset); }
void SetPageType(std::uint8_t* Header, std::uint16_t PageType) { PutLittleEndian(Header + kPageTypeOffset, PageType); }

}  // namespace qdb
