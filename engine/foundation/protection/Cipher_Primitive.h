#pragma once
// TCipher_Primitive: a cipher class whose block is one Crypto++ block cipher; the
// class itself says how its key is laid out (SetupKey).

#include "engine/foundation/protection/BlockPrimitive.h"
#include "engine/foundation/protection/Cipher.h"

namespace qdb {

template <class BlockCipherT>
class TCipher_Primitive : public TCipher {
public:
  void EncryptBlock(std::uint8_t* Block) const override { FPrimitive.Encrypt(Block); }
  void DecryptBlock(std::uint8_t* Block) const override { FPrimitive.Decrypt(Block); }

protected:
  TCipher_Primitive(std::int32_t KeySize, std::shared_ptr<TProtection> AProtection)
      : TCipher({static_cast<std::int32_t>(TBlockPrimitive<BlockCipherT>::BlockSize), KeySize},
                std::move(AProtection)) {}

  void ClearKey() override { FPrimitive.Clear(); }

  // The standard length a key of Size bytes is zero-padded to: 16, 24 or 32 bytes.
  static std::size_t StandardKeyLength(std::int32_t Size) { return Size <= 16 ? 16 : Size <= 24 ? 24 : 32; }

  TBlockPrimitive<BlockCipherT> FPrimitive;
};

}  // namespace qdb
