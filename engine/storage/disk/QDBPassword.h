#pragma once
// TQDBPassword: the password of a database file and the cipher of its pages. A file
// created with an empty password is not encrypted.

#include <string>

#include "engine/foundation/protection/QDBCryptoAlgorithm.h"

namespace qdb {

struct TQDBPassword {
  std::string Password;  // 8-bit text in the engine code page
  TQDBCryptoAlgorithm CryptoAlgorithm = craRijndael_128;
};

}  // namespace qdb
