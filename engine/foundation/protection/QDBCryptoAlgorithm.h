#pragma once
// The ciphers an encrypted database can use. The ordinal is stored in the file.

#include <cstdint>

namespace qdb {

enum TQDBCryptoAlgorithm : std::uint8_t {
  craRijndael_128,
  craRijndael_256,
  craDES_Single,
  craDES_Triple,
  craBlowfish,
  craTwofish_128,
  craTwofish_256,
  craSquare,
};

constexpr int CryptoAlgorithmCount = 8;

}  // namespace qdb
