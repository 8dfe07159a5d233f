/*
 * Collects a message into 64-byte blocks, compresses them into the chaining words and pads the
 * end, for MD4 and the classes derived from it. Init must come first, then Calc as often as
 * needed, then Done; FCount modulo 64 tells Calc and Done how much of FBuffer is filled. Derived
 * classes change the result through ProcessBlock and LoadInitialValues, which the shared code
 * calls.
 */
#include "engine/foundation/protection/Hash_MD4.h"

#include <bit>
#include <cstring>

// Must precede the include, or Crypto++ does not declare the Weak namespace used below.
#define CRYPTOPP_ENABLE_NAMESPACE_WEAK 1
#include <crypto++/md4.h>

namespace qdb {

// The digest words are handed out as bytes in memory order, and the message blocks
// are read as words the same way: both are little-endian in the MD4 family.
static_assert(std::endian::native == std::endian::little);

namespace {

constexpr int kLengthOffset = 56;

constexpr char kMD4SelfTestDigest[] =
    "\x25\xEA\xBF\xCC\x8C\xC9\x6F\xD9\x2D\xCF\x7E\xBD\x7F\x87\x7C\x7C";

}  // namespace

THash_MD4::THash_MD4(std::shared_ptr<TProtection> AProtection) : THash(std::move(AProtection)) {}

THash_MD4::~THash_MD4() {
  explicit_bzero(FDigest, sizeof(FDigest));
  explicit_bzero(FBuffer, sizeof(FBuffer));
}

void THash_MD4::Init() {
  std::memset(FBuffer, 0, sizeof(FBuffer));
  std::memset(FDigest, 0, sizeof(FDigest));
  LoadInitialValues(FDigest);
  FCount = 0;
}

void THash_MD4::Calc(const void* Data, std::int32_t DataSize) {
  if (DataSize <= 0) return;
  auto* data = static_cast<const std::uint8_t*>(Data);
  auto remaining = static_cast<std::size_t>(DataSize);
  const auto buffered = static_cast<std::size_t>(FCount % kBlockSize);
  FCount += remaining;
  if (buffered > 0) {
    const std::size_t fill = std::min(remaining, kBlockSize - buffered);
    std::memcpy(FBuffer + buffered, data, fill);
    data += fill;
    remaining -= fill;
    if (buffered + fill < kBlockSize) return;
    ProcessBuffered(FBuffer);
  }
  for (; remaining >= kBlockSize; remaining -= kBlockSize, data += kBlockSize) ProcessBuffered(data);
  // No earlier bytes are pending here, so the tail starts at offset 0: with 60 bytes held, adding
  // 10 completes a block and leaves 6.
  std::memcpy(FBuffer, data, remaining);
}

void THash_MD4::Done() {
  auto used = static_cast<std::size_t>(FCount % kBlockSize);
  FBuffer[used++] = 0x80;
  // The length needs the last 8 bytes of a block: 55 message bytes plus 0x80 just fit in one,
  // while 56 need a second.
  if (used > kLengthOffset) {
    std::memset(FBuffer + used, 0, kBlockSize - used);
    ProcessBuffered(FBuffer);
    used = 0;
  }
  std::memset(FBuffer + used, 0, kLengthOffset - used);
  const std::uint64_t bits = FCount * 8;
  std::memcpy(FBuffer + kLengthOffset, &bits, sizeof(bits));
  ProcessBuffered(FBuffer);
  // FCount and FDigest stay as they are, so CodePieces can go on from this digest with another
  // Calc.
  std::memset(FBuffer, 0, sizeof(FBuffer));
}

std::uint8_t* THash_MD4::DigestKey() { return reinterpret_cast<std::uint8_t*>(FDigest); }

std::string_view THash_MD4::GetSelfTestData() const {
  return {kMD4SelfTestDigest, sizeof(kMD4SelfTestDigest) - 1};
}

void THash_MD4::ProcessBlock(std::uint32_t* Digest, const std::uint32_t* Block) {
  CryptoPP::Weak::MD4::Transform(Digest, Block);
}

void THash_MD4::LoadInitialValues(std::uint32_t* Digest) {
  Digest[0] = 0x67452301;
  Digest[1] = 0xEFCDAB89;
  Digest[2] = 0x98BADCFE;
  Digest[3] = 0x10325476;
}

void THash_MD4::ProcessBuffered(const std::uint8_t* Block) {
  std::uint32_t words[kBlockSize / 4];
  std::memcpy(words, Block, kBlockSize);
  ProcessBlock(FDigest, words);
  explicit_bzero(words, sizeof(words));
}

}  // namespace qdb
