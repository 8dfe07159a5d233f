#pragma once
// TKeyedCipherCache: ciphers keyed from a password for EncryptBuffer and
// DecryptBuffer, one per (algorithm, password), kept for the next page. Keying costs a
// hash and a key schedule; a page costs only its blocks. A cached cipher is used only
// through its const block operations, each caller bringing its own chaining state.
// A cache serves one thread: Crypto++'s keyed objects may not be used by two threads
// at once (its SSE2 code for AES keeps its scratch space in the keyed object).

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/foundation/protection/Cipher.h"
#include "engine/foundation/protection/QDBCryptoAlgorithm.h"

namespace qdb {

class TKeyedCipherCache {
public:
  explicit TKeyedCipherCache(std::size_t Capacity);

  // The cipher of Algorithm (below CryptoAlgorithmCount) keyed from Password, made on
  // first use: the cipher class and key hash that the algorithm selects, keyed with
  // InitKey(Password, its own Vector).
  std::shared_ptr<const TCipher> Get(TQDBCryptoAlgorithm Algorithm, std::string_view Password);

private:
  static std::shared_ptr<const TCipher> MakeKeyed(TQDBCryptoAlgorithm Algorithm, std::string_view Password);

  // Entries stay where they were made, so the password copy is wiped in place.
  struct Entry {
    Entry(TQDBCryptoAlgorithm AAlgorithm, std::string_view APassword, std::shared_ptr<const TCipher> ACipher)
        : Algorithm(AAlgorithm), Password(APassword), Cipher(std::move(ACipher)) {}
    ~Entry();
    Entry(const Entry&) = delete;
    Entry& operator=(const Entry&) = delete;

    TQDBCryptoAlgorithm Algorithm;
    std::string Password;
    std::shared_ptr<const TCipher> Cipher;
    std::uint64_t LastUse = 0;
  };

  std::size_t FCapacity;
  std::vector<std::unique_ptr<Entry>> FEntries;
  std::uint64_t FUseCounter = 0;
};

}  // namespace qdb
