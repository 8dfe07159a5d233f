#pragma once
// TCipher_3TDES: the engine's triple DES over a 24-byte block, keyed as TCipher_3DES.
// The block is three DES blocks, seen as six 32-bit words w0..w5 in memory order;
// between the three DES stages only w1 and w2 change places, which carries bytes from
// the first DES block into the second and back.

#include "engine/foundation/protection/Cipher_3DES.h"

namespace qdb {

class TCipher_3TDES : public TCipher_3DES {
public:
  explicit TCipher_3TDES(std::shared_ptr<TProtection> AProtection = nullptr);

  std::string_view ClassName() const override { return "TCipher_3TDES"; }
  std::string_view GetSelfTestData() const override;
  void EncryptBlock(std::uint8_t* Block) const override;
  void DecryptBlock(std::uint8_t* Block) const override;
};

}  // namespace qdb
