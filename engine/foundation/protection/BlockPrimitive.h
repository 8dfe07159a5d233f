#pragma once
// TBlockPrimitive: the single-block encryption and decryption of one Crypto++ block
// cipher under one key. Only the single-block transforms are taken from Crypto++; the
// key schedule lives in its objects, which wipe it when they go.

#include <cstddef>
#include <cstdint>
#include <optional>

namespace qdb {

template <class BlockCipherT>
class TBlockPrimitive {
public:
  static constexpr std::size_t BlockSize = BlockCipherT::BLOCKSIZE;

  void SetKey(const std::uint8_t* Key, std::size_t Length) {
    FEncryption.emplace(Key, Length);
    FDecryption.emplace(Key, Length);
  }
  void Clear() {
    FEncryption.reset();
    FDecryption.reset();
  }
  void Encrypt(std::uint8_t* Block) const { FEncryption->ProcessBlock(Block); }
  void Decrypt(std::uint8_t* Block) const { FDecryption->ProcessBlock(Block); }

private:
  std::optional<typename BlockCipherT::Encryption> FEncryption;
  std::optional<typename BlockCipherT::Decryption> FDecryption;
};

}  // namespace qdb
