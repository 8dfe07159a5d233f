#pragma once
// TQDBCryptoHeader: the record after the database header (280 bytes): the cipher of
// the file and the password check block. Its default values are those of a file
// without a password.

#include <cstdint>

#include "engine/foundation/protection/QDBCryptoAlgorithm.h"
#include "engine/storage/file/QDBFileLayout.h"

namespace qdb {

constexpr std::int32_t kControlBlockSize = 256;

struct TQDBCryptoHeader {
  std::int16_t CryptoHeaderSize = kCryptoHeaderSize;
  TQDBCryptoAlgorithm CryptoAlgorithm = craRijndael_128;
  std::uint8_t CryptoMode = 0;  // not used
  // 256 random bytes, stored encrypted with the file's cipher and password.
  std::uint8_t ControlBlock[kControlBlockSize] = {};
  // CalcCRC32 of the plain control block.
  std::uint32_t ControlBlockCRC = 0;
  std::uint8_t Reserverd[16] = {};

  void LoadFrom(const std::uint8_t* Bytes);
  void SaveTo(std::uint8_t* Bytes) const;
};

}  // namespace qdb
