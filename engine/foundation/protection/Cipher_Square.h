#pragma once
// TCipher_Square: Square, 8 rounds, with the key zero-padded to 16 bytes.

#include <crypto++/square.h>

#include "engine/foundation/protection/Cipher_Primitive.h"

namespace qdb {

class TCipher_Square : public TCipher_Primitive<CryptoPP::Square> {
public:
  explicit TCipher_Square(std::shared_ptr<TProtection> AProtection = nullptr);

  std::string_view ClassName() const override { return "TCipher_Square"; }
  std::string_view GetSelfTestData() const override;

protected:
  void SetupKey(const std::uint8_t* Key, std::int32_t Size) override;
};

}  // namespace qdb
