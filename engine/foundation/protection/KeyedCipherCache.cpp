#include "engine/foundation/protection/KeyedCipherCache.h"

#include <algorithm>
#include <cstring>

#include "engine/foundation/protection/Cipher_1DES.h"
#include "engine/foundation/protection/Cipher_3TDES.h"
#include "engine/foundation/protection/Cipher_Blowfish.h"
#include "engine/foundation/protection/Cipher_Rijndael.h"
#include "engine/foundation/protection/Cipher_Square.h"
#include "engine/foundation/protection/Cipher_Twofish.h"
#include "engine/foundation/protection/Hash_RipeMD128.h"
#include "engine/foundation/protection/Hash_RipeMD256.h"

namespace qdb {

namespace {

struct AlgorithmClasses {
  TCipherClass Cipher;
  THashClass KeyHash;
};

// The cipher and key hash of each TQDBCryptoAlgorithm, in its order. Stored files
// depend on this table.
constexpr AlgorithmClasses kAlgorithmClasses[CryptoAlgorithmCount] = {
    {CipherClass<TCipher_Rijndael>, HashClass<THash_RipeMD128>},  // craRijndael_128
    {CipherClass<TCipher_Rijndael>, HashClass<THash_RipeMD256>},  // craRijndael_256
    {CipherClass<TCipher_1DES>, HashClass<THash_RipeMD128>},      // craDES_Single
    {CipherClass<TCipher_3TDES>, HashClass<THash_RipeMD128>},     // craDES_Triple
    {CipherClass<TCipher_Blowfish>, HashClass<THash_RipeMD256>},  // craBlowfish
    {CipherClass<TCipher_Twofish>, HashClass<THash_RipeMD128>},   // craTwofish_128
    {CipherClass<TCipher_Twofish>, HashClass<THash_RipeMD256>},   // craTwofish_256
    {CipherClass<TCipher_Square>, HashClass<THash_RipeMD128>},    // craSquare
};

}  // namespace

TKeyedCipherCache::Entry::~Entry() { explicit_bzero(Password.data(), Password.size()); }

TKeyedCipherCache::TKeyedCipherCache(std::size_t Capacity) : FCapacity(std::max<std::size_t>(Capacity, 1)) {}

std::shared_ptr<const TCipher> TKeyedCipherCache::MakeKeyed(TQDBCryptoAlgorithm Algorithm, std::string_view Password) {
  const AlgorithmClasses& classes = kAlgorithmClasses[Algorithm];
  // Creating the cipher with the password would first key it through the default
  // hash; InitKey below starts over with Protect, so that key would change nothing.
  std::shared_ptr<TCipher> cipher = classes.Cipher({}, nullptr);
  cipher->SetHashClass(classes.KeyHash);
  // The cipher's own Vector, not a copy: Init wipes it to the fixed vector pattern
  // before it reads the initial vector from it, so every page starts from that pattern.
  cipher->InitKey(Password, cipher->Vector());
  return cipher;
}

std::shared_ptr<const TCipher> TKeyedCipherCache::Get(TQDBCryptoAlgorithm Algorithm, std::string_view Password) {
  ++FUseCounter;
  for (const std::unique_ptr<Entry>& entry : FEntries) {
    if (entry->Algorithm == Algorithm && entry->Password == Password) {
      entry->LastUse = FUseCounter;
      return entry->Cipher;
    }
  }
  auto entry = std::make_unique<Entry>(Algorithm, Password, MakeKeyed(Algorithm, Password));
  entry->LastUse = FUseCounter;
  std::shared_ptr<const TCipher> cipher = entry->Cipher;
  if (FEntries.size() >= FCapacity) {
    auto oldest = std::min_element(FEntries.begin(), FEntries.end(),
                                   [](const auto& a, const auto& b) { return a->LastUse < b->LastUse; });
    *oldest = std::move(entry);
  } else {
    FEntries.push_back(std::move(entry));
  }
  return cipher;
}

}  // namespace qdb
