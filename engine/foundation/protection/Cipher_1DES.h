#pragma once
// TCipher_1DES: DES, with the key zero-padded to 8 bytes.

#include <crypto++/des.h>

#include "engine/foundation/protection/Cipher_Primitive.h"

namespace qdb {

class TCipher_1DES : public TCipher_Primitive<CryptoPP::DES> {
public:
  explicit TCipher_1DES(std::shared_ptr<TProtection> AProtection = nullptr);

  std::string_view ClassName() const override { return "TCipher_1DES"; }
  std::string_view GetSelfTestData() const override;

protected:
  void SetupKey(const std::uint8_t* Key, std::int32_t Size) override;
};

}  // namespace qdb
