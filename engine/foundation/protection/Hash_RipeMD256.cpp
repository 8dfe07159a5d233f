/*
 * Supplies the RIPEMD-256 compression, eight initial words and a self-test digest to the buffering
 * and padding inherited from THash_MD4.
 */
#include "engine/foundation/protection/Hash_RipeMD256.h"

#include <crypto++/ripemd.h>

namespace qdb {

namespace {

constexpr char kRipeMD256SelfTestDigest[] =
    "\xC3\xB1\xD7\xAC\xA8\x9A\x47\x7A\x38\xD3\x6D\x39\xEF\x00\xFB\x45"
    "\xFC\x4E\xC3\x1A\x71\x21\xDB\x9E\x1C\x76\xC5\xDE\x99\x88\x18\xC2";

}  // namespace

std::string_view THash_RipeMD256::GetSelfTestData() const {
  // The digest contains a zero byte, so its length comes from sizeof, less the terminator, and not
  // from a string scan.
  return {kRipeMD256SelfTestDigest, sizeof(kRipeMD256SelfTestDigest) - 1};
}

void THash_RipeMD256::ProcessBlock(std::uint32_t* Digest, const std::uint32_t* Block) {
  CryptoPP::RIPEMD256::Transform(Digest, Block);
}

void THash_RipeMD256::LoadInitialValues(std::uint32_t* Digest) {
  THash_MD4::LoadInitialValues(Digest);
  Digest[4] = 0x76543210;
  Digest[5] = 0xFEDCBA98;
  Digest[6] = 0x89ABCDEF;
  Digest[7] = 0x01234567;
}

}  // namespace qdb
