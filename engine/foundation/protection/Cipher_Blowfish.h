#pragma once
// TCipher_Blowfish: Blowfish, with the standard key schedule over the key bytes,
// cycled; keys of up to 56 bytes.

#include <crypto++/blowfish.h>

#include "engine/foundation/protection/Cipher_Primitive.h"

namespace qdb {

class TCipher_Blowfish : public TCipher_Primitive<CryptoPP::Blowfish> {
public:
  explicit TCipher_Blowfish(std::shared_ptr<TProtection> AProtection = nullptr);

  std::string_view ClassName() const override { return "TCipher_Blowfish"; }
  std::string_view GetSelfTestData() const override;

protected:
  void SetupKey(const std::uint8_t* Key, std::int32_t Size) override;
};

}  // namespace qdb
