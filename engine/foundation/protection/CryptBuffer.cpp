#include "engine/foundation/protection/CryptBuffer.h"

#include <cstring>
#include <exception>

#include "engine/foundation/protection/CipherChaining.h"
#include "engine/foundation/protection/KeyedCipherCache.h"

namespace qdb {

namespace {

// A database uses one password and cipher at a time; a few more cover sessions with
// several databases open and a password change.
constexpr std::size_t kCachedKeys = 8;

// One cache per thread, so that no keyed cipher is ever used by two threads at once.
TKeyedCipherCache& KeyedCiphers() {
  thread_local TKeyedCipherCache cache(kCachedKeys);
  return cache;
}

enum class TDirection { Encrypt, Decrypt };

// As a new cipher object keyed for this call would: the chaining state starts from
// the cipher's vector.
bool CryptBuffer(TDirection Direction, TQDBCryptoAlgorithm CryptoAlgorithm, void* Buffer, std::int32_t Size,
                 std::string_view Password) {
  if (CryptoAlgorithm >= CryptoAlgorithmCount) return true;
  try {
    std::shared_ptr<const TCipher> cipher = KeyedCiphers().Get(CryptoAlgorithm, Password);
    std::uint8_t feedback[TCipher::MaxBufSize];
    std::uint8_t work[TCipher::MaxBufSize];
    std::memcpy(feedback, cipher->Vector(), static_cast<std::size_t>(cipher->BufSize()));
    TCipherChaining chaining(*cipher, feedback, work);
    auto* bytes = static_cast<std::uint8_t*>(Buffer);
    if (Direction == TDirection::Encrypt) {
      chaining.Encode(cmCTS, bytes, bytes, Size);
    } else {
      chaining.Decode(cmCTS, bytes, bytes, Size);
    }
    explicit_bzero(feedback, sizeof(feedback));
    explicit_bzero(work, sizeof(work));
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

}  // namespace

bool EncryptBuffer(TQDBCryptoAlgorithm CryptoAlgorithm, void* Buffer, std::int32_t Size, std::string_view Password) {
  return CryptBuffer(TDirection::Encrypt, CryptoAlgorithm, Buffer, Size, Password);
}

bool DecryptBuffer(TQDBCryptoAlgorithm CryptoAlgorithm, void* Buffer, std::int32_t Size, std::string_view Password) {
  return CryptBuffer(TDirection::Decrypt, CryptoAlgorithm, Buffer, Size, Password);
}

}  // namespace qdb
