#pragma once
// TCipher_Rijndael: AES (Rijndael) with a 128-bit block. The key is zero-padded to 16, 24 or 32 bytes,
// which gives 10, 12 or 14 rounds.

#include <crypto++/rijndael.h>

#include "engine/foundation/protection/Cipher_Primitive.h"

namespace qdb {

class TCipher_Rijndael : public TCipher_Primitive<CryptoPP::Rijndael> {
public:
  explicit TCipher_Rijndael(std::shared_ptr<TProtection> AProtection = nullptr);

  std::string_view ClassName() const override { return "TCipher_Rijndael"; }
  std::string_view GetSelfTestData() const override;

protected:
  void SetupKey(const std::uint8_t* Key, std::int32_t Size) override;
};

}  // namespace qdb
