/*
 * Copies the crypto header between its fields and a little-endian byte image, one field after
 * another. LoadFrom and SaveTo must keep the same order and sizes, since each field's position
 * follows from those before it.
 */
#include "engine/storage/QDBCryptoHeader.h"

#include "engine/foundation/LittleEndian.h"

namespace qdb {

void TQDBCryptoHeader::LoadFrom(const std::uint8_t* Bytes) {
  TLittleEndianReader r(Bytes);
  r.Get(CryptoHeaderSize);
  r.Get(CryptoAlgorithm);
  r.Get(CryptoMode);
  r.GetBytes(ControlBlock, sizeof ControlBlock);
  r.Get(ControlBlockCRC);
  r.GetBytes(Reserverd, sizeof Reserverd);
}

void TQDBCryptoHeader::SaveTo(std::uint8_t* Bytes) const {
  TLittleEndianWriter w(Bytes);
  w.Put(CryptoHeaderSize);
  w.Put(CryptoAlgorithm);
  w.Put(CryptoMode);
  w.PutBytes(ControlBlock, sizeof ControlBlock);
  w.Put(ControlBlockCRC);
  w.PutBytes(Reserverd, sizeof Reserverd);
}

}  // namespace qdb
