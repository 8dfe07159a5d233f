#pragma once
// Encryption of a buffer in place by database cipher choice: the storage engine codes
// the data part of every page and the password control block with these.

#include <cstdint>
#include <string_view>

#include "engine/foundation/protection/QDBCryptoAlgorithm.h"

namespace qdb {

// Encrypt or decrypt Size bytes of Buffer in place in cmCTS, with the cipher and key
// hash that CryptoAlgorithm selects, keyed from Password; every call starts from the
// same initial vector. False when the cipher failed; a CryptoAlgorithm beyond the known
// ones leaves the buffer as it is and gives true. Safe to call from several threads.
bool EncryptBuffer(TQDBCryptoAlgorithm CryptoAlgorithm, void* Buffer, std::int32_t Size, std::string_view Password);
bool DecryptBuffer(TQDBCryptoAlgorithm CryptoAlgorithm, void* Buffer, std::int32_t Size, std::string_view Password);

}  // namespace qdb
