/*
 * Runs each 8-byte block through three DES key schedules, and lets a subclass reuse them with a
 * wider block through the protected constructor.
 */
#include "engine/foundation/protection/Cipher_3DES.h"

namespace qdb {

namespace {

constexpr char k3DESSelfTestData[] =
    "\xB4\xBA\x8B\x7B\x2F\x97\x56\x0F\xFC\x79\xCD\x0E\x9A\x53\x98\x04"
    "\x33\xC9\xCB\x23\xB0\x65\x7C\x52\x14\x03\x66\x16\x05\x1F\xEC\x67";

}  // namespace

TCipher_3DES::TCipher_3DES(std::shared_ptr<TProtection> AProtection) : TCipher_3DES(kDESBlock, std::move(AProtection)) {}

TCipher_3DES::TCipher_3DES(std::int32_t BufSize, std::shared_ptr<TProtection> AProtection)
    : TCipher({BufSize, 3 * kDESBlock}, std::move(AProtection)) {}

std::string_view TCipher_3DES::GetSelfTestData() const { return {k3DESSelfTestData, sizeof(k3DESSelfTestData) - 1}; }

void TCipher_3DES::EncryptBlock(std::uint8_t* Block) const {
  FKeys[0].Encrypt(Block);
  FKeys[1].Decrypt(Block);
  FKeys[2].Encrypt(Block);
}

// Undoes the stages of EncryptBlock last to first, each with the opposite operation.
void TCipher_3DES::DecryptBlock(std::uint8_t* Block) const {
  FKeys[2].Decrypt(Block);
  FKeys[1].Encrypt(Block);
  FKeys[0].Decrypt(Block);
}

// A DES key is as long as its block, so kDESBlock also steps through Key, at 0, 8 and 16. A
// 10-byte key fills K1, puts two bytes in K2 and leaves the rest zero.
void TCipher_3DES::SetupKey(const std::uint8_t* Key, std::int32_t) {
  for (std::size_t i = 0; i < FKeys.size(); ++i) FKeys[i].SetKey(Key + i * kDESBlock, kDESBlock);
}

void TCipher_3DES::ClearKey() {
  for (TDESKey& key : FKeys) key.Clear();
}

}  // namespace qdb
