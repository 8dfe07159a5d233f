/*
 * Checks how protection objects are linked and how a coding call runs through them. CodeBuffer
 * brackets the CodeBlock work with BeginCoding and EndCoding and passes the data through the
 * chained object as well; CodeString does the same kind of work on strings in a chosen text
 * format. A recording subclass makes the order of the protocol calls visible, while real ciphers
 * show the effect on the bytes.
 */
#include "engine/foundation/Protection.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "engine/foundation/Cipher_Blowfish.h"
#include "engine/foundation/Cipher_Rijndael.h"
#include "engine/foundation/Hash_RipeMD128.h"
#include "engine/foundation/StringFormat.h"

namespace qdb {
namespace {

// Records the protocol calls that reach it; can fail in CodeBlock.
class TRecorder : public TProtection {
public:
  using TProtection::TProtection;
  std::string_view ClassName() const override { return "TRecorder"; }
  void BeginCoding(TPAction Action) override {
    Calls.push_back("begin " + std::to_string(Action));
    TProtection::BeginCoding(Action);
  }
  void EndCoding(TPAction Action) override {
    Calls.push_back("end " + std::to_string(Action));
    TProtection::EndCoding(Action);
  }
  void CodeBlock(void* Buffer, std::int32_t Size, TPAction Action) override {
    Calls.push_back("block " + std::to_string(Size));
    // The call is recorded before the throw, so a failed block still appears in Calls, but the
    // base class never sees it.
    if (Fail) throw std::runtime_error("disk full");
    TProtection::CodeBlock(Buffer, Size, Action);
  }

  std::vector<std::string> Calls;
  bool Fail = false;
};

TEST(Protection, CircularChainIsRefused) {
  auto a = std::make_shared<TRecorder>();
  auto b = std::make_shared<TRecorder>();
  a->SetProtection(b);
  // With a already linked to b, the first pair would close a ring of two and the second a ring of
  // one. A refused call must also leave the existing links unchanged, which the checks after the
  // loop confirm.
  for (auto [object, target] : {std::pair{b, a}, std::pair{a, a}}) {
    try {
      object->SetProtection(target);
      ADD_FAILURE() << "no EProtection";
    } catch (const EProtection& e) {
      EXPECT_EQ(e.Message(), "Circular Protection detected, Protection Object is invalid.");
    }
  }
  EXPECT_EQ(a->Protection(), b);
  EXPECT_EQ(b->Protection(), nullptr);
}

TEST(Protection, ChainCodesThroughEveryObject) {
  auto inner = CipherClass<TCipher_Blowfish>("inner", nullptr);
  auto outer = CipherClass<TCipher_Rijndael>("outer", inner);
  const std::string plain = "Two ciphers, one call: 37 bytes long.";
  std::string data = plain;
  outer->CodeBuffer(data.data(), static_cast<std::int32_t>(data.size()), paEncode);

  // The chained object codes first when encoding.
  std::string expected = plain;
  // Separate, unchained ciphers rebuild the result step by step: Blowfish on the plain text, then
  // Rijndael on that output. The 37 bytes are no multiple of either block size (8 and 16), so a
  // partial last block is covered too.
  CipherClass<TCipher_Blowfish>("inner", nullptr)->CodeBuffer(expected.data(), 37, paEncode);
  CipherClass<TCipher_Rijndael>("outer", nullptr)->CodeBuffer(expected.data(), 37, paEncode);
  EXPECT_EQ(data, expected);

  // Decoding has to undo the steps in reverse, Rijndael before Blowfish, to get the plain text
  // back.
  outer->CodeBuffer(data.data(), static_cast<std::int32_t>(data.size()), paDecode);
  EXPECT_EQ(data, plain);
}

TEST(Protection, EndCodingRunsAfterAFailure) {
  auto recorder = std::make_shared<TRecorder>();
  recorder->Fail = true;
  char buffer[8] = {};
  EXPECT_THROW(recorder->CodeBuffer(buffer, 8, paEncode), std::runtime_error);
  // The exception reaches the caller, yet EndCoding has run with the same action that BeginCoding
  // received; paEncode prints as 0.
  EXPECT_EQ(recorder->Calls, (std::vector<std::string>{"begin 0", "block 8", "end 0"}));
}

TEST(Protection, CodeStringUsesTheStringFormat) {
  auto cipher = CipherClass<TCipher_Rijndael>("password", nullptr);
  for (TPAction action : {paEncode, paDecode, paScramble, paCalc, paWipe}) {
    EXPECT_EQ(cipher->CodeString("", action, fmtHEX), "") << action;
  }
  const std::string borscht = "\xC1\xEE\xF0\xF9";  // "Борщ" in the engine code page
  const std::string coded = cipher->CodeString(borscht, paEncode, fmtHEX);
  // Coding keeps the length, and hex takes two characters a byte, so 4 bytes give 8.
  EXPECT_EQ(coded.size(), 8u);
  EXPECT_EQ(cipher->CodeString(coded, paDecode, fmtHEX), borscht);
  EXPECT_EQ(cipher->CodeString(cipher->CodeString("abc", paEncode, fmtDEFAULT), paDecode, fmtDEFAULT), "abc");
}

// The identity depends on the class and not on the key: the password "x" changes nothing, while
// another cipher or a hash gives a different value.
TEST(Protection, IdentityTellsClassesApart) {
  auto rijndael = CipherClass<TCipher_Rijndael>({}, nullptr);
  EXPECT_EQ(rijndael->Identity(), CipherClass<TCipher_Rijndael>("x", nullptr)->Identity());
  EXPECT_NE(rijndael->Identity(), CipherClass<TCipher_Blowfish>({}, nullptr)->Identity());
  EXPECT_NE(rijndael->Identity(), HashClass<THash_RipeMD128>(nullptr)->Identity());
}

}  // namespace
}  // namespace qdb
