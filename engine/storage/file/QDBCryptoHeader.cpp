/*
 * Converts the record to and from its little-endian bytes through one field list, so that loading
 * and saving cannot disagree on the order.
 */
#include "engine/storage/file/QDBCryptoHeader.h"

#include "engine/foundation/streams/LittleEndian.h"

namespace qdb {

namespace {

// The order of the calls is the stored layout: ControlBlock starts at byte 4, its CRC at 260.
template <class Record, class Visitor>
void CryptoHeaderFields(Record& R, Visitor& V) {
  V(R.CryptoHeaderSize);
  V(R.CryptoAlgorithm);
  V(R.CryptoMode);
  V(R.ControlBlock);
  V(R.ControlBlockCRC);
  V(R.Reserverd);
}

}  // namespace

void TQDBCryptoHeader::LoadFrom(const std::uint8_t* Bytes) {
  TLittleEndianReader reader(Bytes);
  CryptoHeaderFields(*this, reader);
}

void TQDBCryptoHeader::SaveTo(std::uint8_t* Bytes) const {
  TLittleEndianWriter writer(Bytes);
  CryptoHeaderFields(*this, writer);
}

}  // namespace qdb
