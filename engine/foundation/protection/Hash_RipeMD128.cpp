/*
 * Supplies the RIPEMD-128 block compression and self-test digest; buffering, padding, the four
 * initial words and the 16-byte digest size come from THash_MD4 unchanged.
 */
#include "engine/foundation/protection/Hash_RipeMD128.h"

#include <crypto++/ripemd.h>

namespace qdb {

namespace {

constexpr char kRipeMD128SelfTestDigest[] =
    "\xCF\xA0\x32\xCF\xD0\x8F\x87\x3A\x78\xDF\x13\xE7\xEB\xCD\x98\x0F";

}  // namespace

std::string_view THash_RipeMD128::GetSelfTestData() const {
  return {kRipeMD128SelfTestDigest, sizeof(kRipeMD128SelfTestDigest) - 1};
}

void THash_RipeMD128::ProcessBlock(std::uint32_t* Digest, const std::uint32_t* Block) {
  CryptoPP::RIPEMD128::Transform(Digest, Block);
}

}  // namespace qdb
