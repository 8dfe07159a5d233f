/*
 * Checks three hash classes against fixed digests, against Crypto++ and against themselves. Most
 * of the tests hash a whole string in one call and compare hex texts. The piecewise test drives
 * the object by hand in the order Init, Calc, Done, DigestStr. The later tests go through
 * CodeBuffer, where the action decides whether the buffer is changed or just read.
 */
#include "engine/foundation/protection/Hash_MD4.h"
#include "engine/foundation/protection/Hash_RipeMD128.h"
#include "engine/foundation/protection/Hash_RipeMD256.h"

#include <gtest/gtest.h>

// Has to stand before the include of md4.h: Crypto++ declares the name Weak::MD4 only when this
// macro is set.
#define CRYPTOPP_ENABLE_NAMESPACE_WEAK 1
#include <crypto++/md4.h>
#include <crypto++/ripemd.h>

#include <string>

#include "engine/foundation/formats/StringFormat.h"
#include "engine/foundation/formats/StringFormatRegistry.h"

namespace qdb {
namespace {

// The expected texts are compared character by character, so they rely on fmtHEX writing capital
// letters.
std::string HexDigest(THashClass Class, const std::string& Message) {
  return THash::CalcString(Class, Message, nullptr, fmtHEX);
}

// Digest holds two capital hex digits per byte: 32 characters for the 128-bit hashes and 64 for
// RIPEMD-256.
struct KnownAnswer {
  const char* Name;
  THashClass Class;
  std::string Message;
  const char* Digest;
};

TEST(Hash, PublishedDigests) {
  // 1000000 is exactly 15625 blocks of 64 bytes, so the padding has to fill a block of its own.
  const std::string million(1000000, 'a');
  const KnownAnswer cases[] = {
      {"MD4 empty", HashClass<THash_MD4>, "", "31D6CFE0D16AE931B73C59D7E0C089C0"},
      {"MD4 abc", HashClass<THash_MD4>, "abc", "A448017AAF21D8525FC10AE87AA6729D"},
      {"MD4 million a", HashClass<THash_MD4>, million, "BBCE80CC6BB65E5C6745E30D4EECA9A4"},
      {"RIPEMD-128 empty", HashClass<THash_RipeMD128>, "", "CDF26213A150DC3ECB610F18F6B38B46"},
      {"RIPEMD-128 abc", HashClass<THash_RipeMD128>, "abc", "C14A12199C66E4BA84636B0F69144C77"},
      {"RIPEMD-128 million a", HashClass<THash_RipeMD128>, million, "4A7F5723F954EBA1216C9D8F6320431F"},
      {"RIPEMD-256 empty", HashClass<THash_RipeMD256>, "",
       "02BA4C4E5F8ECD1877FC52D64D30E37A2D9774FB1E5D026380AE0168E3C5522D"},
      {"RIPEMD-256 abc", HashClass<THash_RipeMD256>, "abc",
       "AFBD6E228B9D8CBBCEF5CA2D03E6DBA10AC0BC7DCBE4680E1E42D2E975459B65"},
      {"RIPEMD-256 million a", HashClass<THash_RipeMD256>, million,
       "AC953744E10E31514C150D4D8D7B677342E33399788296E43AE4850CE4F97978"},
  };
  for (const KnownAnswer& c : cases) {
    SCOPED_TRACE(c.Name);
    EXPECT_EQ(HexDigest(c.Class, c.Message), c.Digest);
  }
}

template <class Reference>
std::string ReferenceDigest(const std::string& Message) {
  // CalculateDigest writes straight into the string, so it must have its full size, 16 or 32
  // bytes, beforehand.
  std::string digest(Reference::DIGESTSIZE, '\0');
  Reference().CalculateDigest(reinterpret_cast<CryptoPP::byte*>(digest.data()),
                              reinterpret_cast<const CryptoPP::byte*>(Message.data()), Message.size());
  return BytesToFormat(digest, fmtHEX);
}

// Our framing against Crypto++'s own for every length over three blocks: the padding
// takes a second block from 56 bytes on.
TEST(Hash, PaddingMatchesTheStandardAtEveryLength) {
  std::string message;
  // The message grows at the end of the body, so it has exactly `length` bytes while it is
  // compared, starting with the empty one.
  for (int length = 0; length <= 200; ++length) {
    SCOPED_TRACE(length);
    EXPECT_EQ(HexDigest(HashClass<THash_MD4>, message), ReferenceDigest<CryptoPP::Weak::MD4>(message));
    EXPECT_EQ(HexDigest(HashClass<THash_RipeMD128>, message), ReferenceDigest<CryptoPP::RIPEMD128>(message));
    EXPECT_EQ(HexDigest(HashClass<THash_RipeMD256>, message), ReferenceDigest<CryptoPP::RIPEMD256>(message));
    // The step 7 is odd, so the bytes 1, 8, 15 and so on do not repeat within 256 positions, and a
    // misplaced byte changes the input.
    message += static_cast<char>(length * 7 + 1);
  }
}

const THashClass kAllHashes[] = {HashClass<THash_MD4>, HashClass<THash_RipeMD128>, HashClass<THash_RipeMD256>};

// Messages around the 56-byte point where the padding needs a second block, fed in
// pieces that start and end inside and on block boundaries.
TEST(Hash, PiecesGiveTheDigestOfOneCall) {
  std::string message;
  for (int i = 0; i < 300; ++i) message += static_cast<char>(i * 37 + 11);
  for (THashClass hashClass : kAllHashes) {
    // With 55 bytes, the 0x80 byte and the 8-byte length just fill one block (55 + 1 + 8 = 64); 56
    // bytes no longer fit.
    for (std::size_t length : {55u, 56u, 63u, 64u, 65u, 300u}) {
      const std::string whole = HexDigest(hashClass, message.substr(0, length));
      // For length 65, pieces of 63 give calls of 63 and 2 bytes: the second completes the first
      // block and leaves one byte over. For length 300, pieces of 65 end with one of 40.
      for (std::size_t piece : {1u, 63u, 64u, 65u}) {
        std::shared_ptr<THash> hash = hashClass(nullptr);
        SCOPED_TRACE(std::string(hash->ClassName()) + " length " + std::to_string(length) + " piece " +
                     std::to_string(piece));
        hash->Init();
        for (std::size_t pos = 0; pos < length; pos += piece) {
          hash->Calc(message.data() + pos, static_cast<std::int32_t>(std::min(piece, length - pos)));
        }
        // The digest is read only after Done, since the last block and the padding are still open
        // until then.
        hash->Done();
        EXPECT_EQ(hash->DigestStr(fmtHEX), whole);
      }
    }
  }
}

TEST(Hash, DigestTextInAStringFormat) {
  const std::string hex = HexDigest(HashClass<THash_RipeMD128>, "Quillstore");
  EXPECT_EQ(hex.size(), 32u);
  EXPECT_EQ(hex.find_first_not_of("0123456789ABCDEF"), std::string::npos);
  // 16 bytes are five groups of three and one byte over, hence 24 characters ending in two equals
  // signs. The first group, C1 4A 12, becomes wUoS.
  EXPECT_EQ(THash::CalcString(HashClass<THash_RipeMD128>, "abc", nullptr, fmtMIME64), "wUoSGZxm5LqEY2sPaRRMdw==");
  EXPECT_EQ(THash::CalcString(HashClass<THash_RipeMD128>, "abc", nullptr, fmtDEFAULT), "wUoSGZxm5LqEY2sPaRRMdw==");
}

TEST(Hash, SelfTestOfEveryClassPasses) {
  for (THashClass hashClass : kAllHashes) EXPECT_TRUE(THash::SelfTest(hashClass)) << hashClass(nullptr)->ClassName();
}

// paEncode XORs the data with a running sequence of digests; paDecode runs the same
// sequence, so it restores the data. paCalc hashes the buffer without changing it.
TEST(Hash, CodesBuffersThroughTheProtectionProtocol) {
  // These 56 bytes are longer than either digest size (3 * 16 + 8, or 32 + 24), so more than one
  // digest of the sequence is used.
  const std::string plain = "A recipe for borscht, to be coded with a running digest.";
  for (THashClass hashClass : kAllHashes) {
    std::shared_ptr<THash> hash = hashClass(nullptr);
    SCOPED_TRACE(hash->ClassName());
    std::string data = plain;
    hash->CodeBuffer(data.data(), static_cast<std::int32_t>(data.size()), paEncode);
    EXPECT_NE(data, plain);
    // The same object decodes right after encoding, so CodeBuffer must restart the digest sequence
    // on each call.
    hash->CodeBuffer(data.data(), static_cast<std::int32_t>(data.size()), paDecode);
    EXPECT_EQ(data, plain);

    hash->CodeBuffer(data.data(), static_cast<std::int32_t>(data.size()), paCalc);
    EXPECT_EQ(data, plain);
    EXPECT_EQ(hash->DigestStr(fmtHEX), HexDigest(hashClass, plain));
  }
}

TEST(Hash, ScrambleReplacesPiecesByDigests) {
  std::string data(40, 'x');
  std::shared_ptr<THash> hash = HashClass<THash_RipeMD128>(nullptr);
  hash->CodeBuffer(data.data(), static_cast<std::int32_t>(data.size()), paScramble);
  // The first piece becomes the digest of the first 16 bytes of a fresh message.
  EXPECT_EQ(BytesToFormat(data.data(), 16, fmtHEX), HexDigest(HashClass<THash_RipeMD128>, std::string(16, 'x')));
  // Both pieces held the same 16 letters; equal results would mean that the sequence does not
  // advance between pieces.
  EXPECT_NE(data.substr(16, 16), data.substr(0, 16));
}

// An action outside the set leaves the buffer untouched and raises nothing.
TEST(Hash, ActionsLimitWhatTheHashDoes) {
  std::shared_ptr<THash> hash = HashClass<THash_MD4>(nullptr);
  hash->SetActions({paCalc});
  std::string data = "left as it is";
  hash->CodeBuffer(data.data(), static_cast<std::int32_t>(data.size()), paEncode);
  EXPECT_EQ(data, "left as it is");
}

}  // namespace
}  // namespace qdb
