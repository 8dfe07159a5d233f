/*
 * Widens triple DES to 24-byte blocks: each stage codes three DES blocks under one key, and a word
 * swap between stages mixes the first two. The key schedules and their setup come from
 * TCipher_3DES.
 */
#include "engine/foundation/protection/Cipher_3TDES.h"

#include <cstring>

namespace qdb {

namespace {

constexpr char k3TDESSelfTestData[] =
    "\x27\x52\x3A\x38\x1F\x0A\x0F\x3A\x5D\x66\x93\xEE\xE3\x7E\xC2\x2D"
    "\xDB\x17\xCA\xC0\xFC\x7F\xDF\x1C\x7E\xD3\x2D\x04\x62\x89\xF5\x1B";

constexpr std::int32_t kBlocks = 3;

// Exchanges the 32-bit words w1 and w2 of the 24-byte block.
void SwapWords1And2(std::uint8_t* Block) {
  // w1 is bytes 4 to 7, the end of the first DES block; w2 is bytes 8 to 11, the start of the
  // second.
  std::uint8_t word[4];
  std::memcpy(word, Block + 4, 4);
  std::memcpy(Block + 4, Block + 8, 4);
  std::memcpy(Block + 8, word, 4);
}

}  // namespace

TCipher_3TDES::TCipher_3TDES(std::shared_ptr<TProtection> AProtection)
    : TCipher_3DES(kBlocks * kDESBlock, std::move(AProtection)) {}

std::string_view TCipher_3TDES::GetSelfTestData() const { return {k3TDESSelfTestData, sizeof(k3TDESSelfTestData) - 1}; }

void TCipher_3TDES::EncryptBlock(std::uint8_t* Block) const {
  for (int i = 0; i < kBlocks; ++i) FKeys[0].Encrypt(Block + i * kDESBlock);
  SwapWords1And2(Block);
  for (int i = 0; i < kBlocks; ++i) FKeys[1].Decrypt(Block + i * kDESBlock);
  SwapWords1And2(Block);
  for (int i = 0; i < kBlocks; ++i) FKeys[2].Encrypt(Block + i * kDESBlock);
}

// The swap is its own inverse, so the same call undoes it here, between stages run in reverse key
// order.
void TCipher_3TDES::DecryptBlock(std::uint8_t* Block) const {
  for (int i = 0; i < kBlocks; ++i) FKeys[2].Decrypt(Block + i * kDESBlock);
  SwapWords1And2(Block);
  for (int i = 0; i < kBlocks; ++i) FKeys[1].Encrypt(Block + i * kDESBlock);
  SwapWords1And2(Block);
  for (int i = 0; i < kBlocks; ++i) FKeys[0].Decrypt(Block + i * kDESBlock);
}

}  // namespace qdb
