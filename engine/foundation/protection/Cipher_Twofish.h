#pragma once
// TCipher_Twofish: Twofish. The key is zero-padded to 16, 24 or 32 bytes, as the standard pads
// shorter keys.

#include <crypto++/twofish.h>

#include "engine/foundation/protection/Cipher_Primitive.h"

namespace qdb {

class TCipher_Twofish : public TCipher_Primitive<CryptoPP::Twofish> {
public:
  explicit TCipher_Twofish(std::shared_ptr<TProtection> AProtection = nullptr);

  std::string_view ClassName() const override { return "TCipher_Twofish"; }
  std::string_view GetSelfTestData() const override;

protected:
  void SetupKey(const std::uint8_t* Key, std::int32_t Size) override;
};

}  // namespace qdb
