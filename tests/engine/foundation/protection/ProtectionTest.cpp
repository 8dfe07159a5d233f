/*
 * Exercises the coding protocol that ciphers and hashes share, from single buffers up to strings,
 * streams and files. CodeBuffer brackets the work with BeginCoding and EndCoding, and a chained
 * object takes part in the same call. The stream and file tests compare their results with one
 * CodeBuffer call over the same bytes, so cutting the data into chunks must not show in the
 * output. The progress handler is shared state, set through a free function and cleared by the
 * test that sets it.
 */
#include "engine/foundation/protection/Protection.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/foundation/protection/Cipher_3TDES.h"
#include "engine/foundation/protection/Cipher_Blowfish.h"
#include "engine/foundation/protection/Cipher_Rijndael.h"
#include "engine/foundation/protection/Hash_RipeMD128.h"
#include "engine/foundation/formats/StringFormat.h"
#include "platform/os/FileStream.h"
#include "tests/support/StringStream.h"
#include "tests/support/TempDir.h"
#include "tests/support/FileContent.h"

namespace qdb {
namespace {

using test::ReadFile;
using test::WriteFile;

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
  // The call is recorded before the throw, so a failing block still appears in Calls. The base
  // class is not reached in that case.
  void CodeBlock(void* Buffer, std::int32_t Size, TPAction Action) override {
    Calls.push_back("block " + std::to_string(Size));
    if (Fail) throw std::runtime_error("disk full");
    TProtection::CodeBlock(Buffer, Size, Action);
  }

  // Entries are in call order, with the action as its enum number; paEncode appears as 0.
  std::vector<std::string> Calls;
  bool Fail = false;
};

TEST(Protection, CircularChainIsRefused) {
  auto a = std::make_shared<TRecorder>();
  auto b = std::make_shared<TRecorder>();
  a->SetProtection(b);
  // With a already pointing to b, the first pair would close a loop of two objects and the second
  // a loop of one.
  for (auto [object, target] : {std::pair{b, a}, std::pair{a, a}}) {
    try {
      object->SetProtection(target);
      ADD_FAILURE() << "no EProtection";
    } catch (const EProtection& e) {
      EXPECT_EQ(e.Message(), "Circular Protection detected, Protection Object is invalid.");
    }
  }
  // A refused call must leave the earlier links as they were.
  EXPECT_EQ(a->Protection(), b);
  EXPECT_EQ(b->Protection(), nullptr);
}

TEST(Protection, ChainCodesThroughEveryObject) {
  auto inner = CipherClass<TCipher_Blowfish>("inner", nullptr);
  auto outer = CipherClass<TCipher_Rijndael>("outer", inner);
  // 37 is prime, so the text is no whole number of cipher blocks, and its length must still be
  // kept.
  const std::string plain = "Two ciphers, one call: 37 bytes long.";
  std::string data = plain;
  outer->CodeBuffer(data.data(), static_cast<std::int32_t>(data.size()), paEncode);

  // The chained object codes first when encoding.
  std::string expected = plain;
  // Two unchained ciphers with the same passwords repeat by hand what the single chained call
  // should do.
  CipherClass<TCipher_Blowfish>("inner", nullptr)->CodeBuffer(expected.data(), 37, paEncode);
  CipherClass<TCipher_Rijndael>("outer", nullptr)->CodeBuffer(expected.data(), 37, paEncode);
  EXPECT_EQ(data, expected);

  // The data is Rijndael over Blowfish, so this one call has to take the layers off in the
  // opposite order.
  outer->CodeBuffer(data.data(), static_cast<std::int32_t>(data.size()), paDecode);
  EXPECT_EQ(data, plain);
}

TEST(Protection, EndCodingRunsAfterAFailure) {
  auto recorder = std::make_shared<TRecorder>();
  recorder->Fail = true;
  char buffer[8] = {};
  EXPECT_THROW(recorder->CodeBuffer(buffer, 8, paEncode), std::runtime_error);
  // The exception reaches the caller, yet the coding that was begun is also ended.
  EXPECT_EQ(recorder->Calls, (std::vector<std::string>{"begin 0", "block 8", "end 0"}));
}

TEST(Protection, CodeStringUsesTheStringFormat) {
  auto cipher = CipherClass<TCipher_Rijndael>("password", nullptr);
  for (TPAction action : {paEncode, paDecode, paScramble, paCalc, paWipe}) {
    EXPECT_EQ(cipher->CodeString("", action, fmtHEX), "") << action;
  }
  const std::string borscht = "\xC1\xEE\xF0\xF9";  // "Борщ" in the engine code page
  const std::string coded = cipher->CodeString(borscht, paEncode, fmtHEX);
  // Coding keeps the four bytes at four, and each takes two hex digits.
  EXPECT_EQ(coded.size(), 8u);
  // Encoding formats the coded bytes last, so decoding has to turn the text back into bytes first;
  // both calls need the same format.
  EXPECT_EQ(cipher->CodeString(coded, paDecode, fmtHEX), borscht);
  EXPECT_EQ(cipher->CodeString(cipher->CodeString("abc", paEncode, fmtDEFAULT), paDecode, fmtDEFAULT), "abc");
}

TEST(Protection, IdentityTellsClassesApart) {
  auto rijndael = CipherClass<TCipher_Rijndael>({}, nullptr);
  // Identity depends on the class and not on the password, which differs here.
  EXPECT_EQ(rijndael->Identity(), CipherClass<TCipher_Rijndael>("x", nullptr)->Identity());
  EXPECT_NE(rijndael->Identity(), CipherClass<TCipher_Blowfish>({}, nullptr)->Identity());
  EXPECT_NE(rijndael->Identity(), HashClass<THash_RipeMD128>(nullptr)->Identity());
}

// The alphabet repeats every 26 letters and 4096 = 157 * 26 + 14, so the second chunk starts with
// 'o', not 'a'. Swapped or repeated chunks therefore change the text.
std::string Text(std::size_t Size) {
  std::string text;
  for (std::size_t i = 0; i < Size; ++i) text += static_cast<char>('a' + i % 26);
  return text;
}

// Gives the reference result: a new cipher codes everything in one buffer. The password must match
// the one in the stream and file tests.
std::string Coded(const std::string& Plain, TPAction Action = paEncode) {
  std::string data = Plain;
  CipherClass<TCipher_Rijndael>("file key", nullptr)->CodeBuffer(data.data(), static_cast<std::int32_t>(data.size()),
                                                                  Action);
  return data;
}

TEST(Protection, CodeStreamInPlaceKeepsTheSize) {
  const std::string plain = Text(10000);  // two full chunks and a part
  auto cipher = CipherClass<TCipher_Rijndael>("file key", nullptr);
  test::StringStream stream(plain);
  // Source and destination are one stream, so each chunk has to go back to the place it was read
  // from.
  cipher->CodeStream(&stream, &stream, -1, paEncode);
  EXPECT_EQ(stream.Data.size(), plain.size());
  // Comparing inside EXPECT_TRUE keeps a failure from printing thousands of characters.
  EXPECT_TRUE(stream.Data == Coded(plain));
  // A null destination also means in place. Size -1 takes the whole stream, wherever the last call
  // left the position.
  cipher->CodeStream(&stream, nullptr, -1, paDecode);
  EXPECT_TRUE(stream.Data == plain);
}

// Chunks are read whole, so a stream with short reads codes like any other; with
// partial chunks a chaining mode would code differently.
TEST(Protection, CodeStreamChunksDoNotDependOnShortReads) {
  const std::string plain = Text(10000);
  auto cipher = CipherClass<TCipher_3TDES>("file key", nullptr);  // 4096 is no multiple of its block
  test::StringStream whole(plain);
  cipher->CodeStream(&whole, nullptr, -1, paEncode);
  // With reads of at most 1000 bytes, a chunk of 4096 takes at least five of them.
  test::StringStream trickle(whole.Data, 1000);
  test::StringStream decoded;
  cipher->CodeStream(&trickle, &decoded, -1, paDecode);
  EXPECT_TRUE(decoded.Data == plain);
}

TEST(Protection, CodeStreamTakesASizeFromThePositionOrAllFromTheStart) {
  auto cipher = CipherClass<TCipher_Rijndael>("file key", nullptr);
  test::StringStream source(Text(300));
  source.SetPosition(100);
  test::StringStream dest("head:");
  dest.SetPosition(5);
  // Takes bytes 100 to 149 of the source and writes them at position 5, behind the existing text.
  cipher->CodeStream(&source, &dest, 50, paEncode);
  EXPECT_TRUE(dest.Data == "head:" + Coded(Text(300).substr(100, 50)));

  test::StringStream whole;
  source.SetPosition(200);
  // With -1 the position 200 is ignored and all 300 bytes are coded.
  cipher->CodeStream(&source, &whole, -1, paEncode);
  EXPECT_TRUE(whole.Data == Coded(Text(300)));
}

TEST(Protection, CodeStreamReportsProgress) {
  std::vector<std::string> reports;
  // Only the lifetime of this object matters, not its value: the handler is called no longer than
  // the owner exists.
  auto owner = std::make_shared<int>(0);
  SetProtectionProgress(
      [&](TProtection& Sender, std::int64_t Current, std::int64_t Maximum) {
        reports.push_back(std::string(Sender.ClassName()) + " " + std::to_string(Current) + "/" +
                          std::to_string(Maximum));
      },
      owner);
  auto hash = HashClass<THash_RipeMD128>(nullptr);
  test::StringStream stream(Text(5000));
  hash->CodeStream(&stream, nullptr, -1, paCalc);
  // 5000 bytes are chunks of 4096 and 904. There is a report at the start, one after each chunk,
  // and a closing 0/0.
  EXPECT_EQ(reports, (std::vector<std::string>{"THash_RipeMD128 0/5000", "THash_RipeMD128 4096/5000",
                                               "THash_RipeMD128 5000/5000", "THash_RipeMD128 0/0"}));
  owner.reset();  // the owner is gone: no more reports
  hash->CodeStream(&stream, nullptr, -1, paCalc);
  EXPECT_EQ(reports.size(), 4u);
  // The handler refers to the local `reports`, so it must not stay registered after the test.
  SetProtectionProgress(nullptr);
}


TEST(Protection, CodeFileIntoAnotherFileOrInPlace) {
  test::TempDir dir;
  auto cipher = CipherClass<TCipher_Rijndael>("file key", nullptr);
  const std::string plain = Text(5000);
  WriteFile(dir.File("A.db"), plain);
  WriteFile(dir.File("a.db"), std::string(9000, 'x'));  // longer: cut to the coded size

  // Names that differ in case are two files on Linux.
  cipher->CodeFile(dir.File("A.db"), dir.File("a.db"), paEncode);
  EXPECT_TRUE(ReadFile(dir.File("A.db")) == plain);
  EXPECT_TRUE(ReadFile(dir.File("a.db")) == Coded(plain));

  // Another name of the same file codes it in place, as a blank destination does.
  ASSERT_EQ(link(dir.File("a.db").c_str(), dir.File("link.db").c_str()), 0);
  // A hard link has a different path but the same content, so comparing names is not enough.
  // Emptying the destination first would lose the source.
  cipher->CodeFile(dir.File("a.db"), dir.File("link.db"), paDecode);
  EXPECT_TRUE(ReadFile(dir.File("a.db")) == plain);
  cipher->CodeFile(dir.Path() + "/./a.db", "", paEncode);
  EXPECT_TRUE(ReadFile(dir.File("a.db")) == Coded(plain));
}

TEST(Protection, CalcFileOnlyReads) {
  test::TempDir dir;
  WriteFile(dir.File("book.lrx"), Text(7000));
  EXPECT_EQ(THash::CalcFile(HashClass<THash_RipeMD128>, dir.File("book.lrx"), nullptr, fmtHEX),
            THash::CalcString(HashClass<THash_RipeMD128>, Text(7000), nullptr, fmtHEX));
  test::StringStream stream(Text(7000));
  stream.SetPosition(300);
  // The start position 300 has no effect, because -1 hashes from the beginning.
  EXPECT_EQ(THash::CalcStream(HashClass<THash_RipeMD128>, stream, -1, nullptr, fmtHEX),
            THash::CalcString(HashClass<THash_RipeMD128>, Text(7000), nullptr, fmtHEX));
  EXPECT_TRUE(ReadFile(dir.File("book.lrx")) == Text(7000));
  // A missing file raises an error instead of giving the digest of empty input.
  EXPECT_THROW(THash::CalcFile(HashClass<THash_RipeMD128>, dir.File("missing"), nullptr, fmtHEX), plat::EFOpenError);
}

}  // namespace
}  // namespace qdb
