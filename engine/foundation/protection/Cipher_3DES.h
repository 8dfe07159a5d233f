#pragma once
// TCipher_3DES: triple DES with three keys, encrypt-decrypt-encrypt:
// E(K3, D(K2, E(K1, x))). The key is zero-padded to 24 bytes: K1, K2, K3 in order.

#include <array>

#include <crypto++/des.h>

#include "engine/foundation/protection/BlockPrimitive.h"
#include "engine/foundation/protection/Cipher.h"

namespace qdb {

class TCipher_3DES : public TCipher {
public:
  explicit TCipher_3DES(std::shared_ptr<TProtection> AProtection = nullptr);

  std::string_view ClassName() const override { return "TCipher_3DES"; }
  std::string_view GetSelfTestData() const override;
  void EncryptBlock(std::uint8_t* Block) const override;
  void DecryptBlock(std::uint8_t* Block) const override;

protected:
  using TDESKey = TBlockPrimitive<CryptoPP::DES>;
  static constexpr std::int32_t kDESBlock = TDESKey::BlockSize;

  TCipher_3DES(std::int32_t BufSize, std::shared_ptr<TProtection> AProtection);

  void SetupKey(const std::uint8_t* Key, std::int32_t Size) override;
  void ClearKey() override;

  // K1, K2, K3.
  std::array<TDESKey, 3> FKeys;
};

}  // namespace qdb
