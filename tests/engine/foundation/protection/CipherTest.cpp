/*
 * Checks the ciphers on three levels. Single blocks are compared with fixed vectors through
 * EncryptBlock and DecryptBlock; whole buffers run through EncodeBuffer and DecodeBuffer in the
 * various modes; and the keying paths are compared with one another. A cipher needs a key before
 * it codes buffers, and it carries its chaining state from call to call until Done puts it back to
 * the initial vector. The helpers at the top therefore key a fresh object and leave calling Done
 * to the tests. The final test changes the list of registered ciphers, which outlives it.
 */
#include "engine/foundation/protection/Cipher.h"

#include <gtest/gtest.h>

#include <crypto++/des.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/foundation/protection/CipherList.h"
#include "engine/foundation/protection/Cipher_1DES.h"
#include "engine/foundation/protection/Cipher_3DES.h"
#include "engine/foundation/protection/Cipher_3TDES.h"
#include "engine/foundation/protection/Cipher_Blowfish.h"
#include "engine/foundation/protection/Cipher_Rijndael.h"
#include "engine/foundation/protection/Cipher_Square.h"
#include "engine/foundation/protection/Cipher_Twofish.h"
#include "engine/foundation/protection/Hash_RipeMD256.h"
#include "engine/foundation/formats/StringFormat.h"
#include "engine/foundation/formats/StringFormatRegistry.h"

namespace qdb {
namespace {

std::string Bytes(const char* Hex) { return FormatToBytes(Hex, fmtHEX); }
std::string Hex(const std::string& Data) { return BytesToFormat(Data, fmtHEX); }

// Made without a password, the cipher has no key until Init, which takes the bytes of Key as they
// are, without hashing. The null last argument lets the cipher derive its initial vector from the
// key.
std::shared_ptr<TCipher> Keyed(TCipherClass Class, const std::string& Key, TCipherMode Mode = cmCTS) {
  std::shared_ptr<TCipher> cipher = Class({}, nullptr);
  cipher->SetMode(Mode);
  cipher->Init(Key.data(), static_cast<std::int32_t>(Key.size()), nullptr);
  return cipher;
}

// Continues from the cipher's current chaining state, so two calls in a row code one message. Call
// Done first to start another.
std::string Encode(TCipher& Cipher, const std::string& Plain) {
  std::string out(Plain.size(), '\0');
  Cipher.EncodeBuffer(Plain.data(), out.data(), static_cast<std::int32_t>(Plain.size()));
  return out;
}

std::string Decode(TCipher& Cipher, const std::string& Coded) {
  std::string out(Coded.size(), '\0');
  Cipher.DecodeBuffer(Coded.data(), out.data(), static_cast<std::int32_t>(Coded.size()));
  return out;
}

std::string Message(std::size_t Size) {
  std::string text;
  // The bytes run 5, 34, 63 and so on, modulo 256. As 29 is odd, no value repeats within 256
  // bytes, so misplaced blocks show up.
  for (std::size_t i = 0; i < Size; ++i) text += static_cast<char>(i * 29 + 5);
  return text;
}

struct BlockVector {
  const char* Name;
  TCipherClass Class;
  const char* Key;
  const char* Plain;
  const char* Coded;
};

// Published vectors: FIPS-197 (AES), the DES worked example, NIST SP 800-67 (triple
// DES), Schneier's Blowfish set, the Twofish paper, and Square's reference vector.
TEST(Cipher, BlocksMatchPublishedVectors) {
  const BlockVector cases[] = {
      {"AES-128", CipherClass<TCipher_Rijndael>, "000102030405060708090A0B0C0D0E0F",
       "00112233445566778899AABBCCDDEEFF", "69C4E0D86A7B0430D8CDB78070B4C55A"},
      {"AES-192", CipherClass<TCipher_Rijndael>, "000102030405060708090A0B0C0D0E0F1011121314151617",
       "00112233445566778899AABBCCDDEEFF", "DDA97CA4864CDFE06EAF70A0EC0D7191"},
      {"AES-256", CipherClass<TCipher_Rijndael>, "000102030405060708090A0B0C0D0E0F101112131415161718191A1B1C1D1E1F",
       "00112233445566778899AABBCCDDEEFF", "8EA2B7CA516745BFEAFC49904B496089"},
      {"DES", CipherClass<TCipher_1DES>, "133457799BBCDFF1", "0123456789ABCDEF", "85E813540F0AB405"},
      {"triple DES", CipherClass<TCipher_3DES>, "0123456789ABCDEF23456789ABCDEF01456789ABCDEF0123", "5468652071756663",
       "A826FD8CE53B855F"},
      {"Blowfish zero", CipherClass<TCipher_Blowfish>, "0000000000000000", "0000000000000000", "4EF997456198DD78"},
      {"Blowfish ones", CipherClass<TCipher_Blowfish>, "FFFFFFFFFFFFFFFF", "FFFFFFFFFFFFFFFF", "51866FD5B85ECB8A"},
      {"Twofish-128", CipherClass<TCipher_Twofish>, "00000000000000000000000000000000",
       "00000000000000000000000000000000", "9F589F5CF6122C32B6BFEC2F2AE8C35A"},
      {"Twofish-192", CipherClass<TCipher_Twofish>, "000000000000000000000000000000000000000000000000",
       "00000000000000000000000000000000", "EFA71F788965BD4453F860178FC19101"},
      {"Twofish-256", CipherClass<TCipher_Twofish>, "0000000000000000000000000000000000000000000000000000000000000000",
       "00000000000000000000000000000000", "57FF739D4DC92C1BD7FC01700CC8216F"},
      {"Square", CipherClass<TCipher_Square>, "000102030405060708090A0B0C0D0E0F", "000102030405060708090A0B0C0D0E0F",
       "7C3491D94994E70F0EC2E7A5CCB5A14F"},
  };
  for (const BlockVector& c : cases) {
    SCOPED_TRACE(c.Name);
    std::shared_ptr<TCipher> cipher = Keyed(c.Class, Bytes(c.Key));
    std::string block = Bytes(c.Plain);
    // Stops here on a wrong size, because the block calls work in place on BufSize bytes and would
    // run past a shorter string.
    ASSERT_EQ(block.size(), static_cast<std::size_t>(cipher->BufSize()));
    cipher->EncryptBlock(reinterpret_cast<std::uint8_t*>(block.data()));
    EXPECT_EQ(Hex(block), c.Coded);
    // The same object decrypts its own result, so one Init must prepare both directions.
    cipher->DecryptBlock(reinterpret_cast<std::uint8_t*>(block.data()));
    EXPECT_EQ(Hex(block), c.Plain);
  }
}

const TCipherClass kAllCiphers[] = {
    CipherClass<TCipher_Rijndael>, CipherClass<TCipher_Blowfish>, CipherClass<TCipher_1DES>,
    CipherClass<TCipher_3DES>,     CipherClass<TCipher_3TDES>,    CipherClass<TCipher_Twofish>,
    CipherClass<TCipher_Square>,
};

TEST(Cipher, ClassesHaveTheirSizes) {
  struct Sizes {
    TCipherClass Class;
    std::int32_t BufSize;
    std::int32_t KeySize;
  };
  // KeySize is the longest key a class takes, so Rijndael shows 32 although it also works with 16
  // and 24. TCipher_3TDES codes three DES blocks as one, hence 24 bytes.
  const Sizes cases[] = {
      {CipherClass<TCipher_Rijndael>, 16, 32}, {CipherClass<TCipher_Blowfish>, 8, 56},
      {CipherClass<TCipher_1DES>, 8, 8},       {CipherClass<TCipher_3DES>, 8, 24},
      {CipherClass<TCipher_3TDES>, 24, 24},    {CipherClass<TCipher_Twofish>, 16, 32},
      {CipherClass<TCipher_Square>, 16, 16},
  };
  for (const Sizes& c : cases) {
    std::shared_ptr<TCipher> cipher = c.Class({}, nullptr);
    EXPECT_EQ(cipher->BufSize(), c.BufSize) << cipher->ClassName();
    EXPECT_EQ(cipher->KeySize(), c.KeySize) << cipher->ClassName();
    // The static query must agree with the object's own answer.
    EXPECT_EQ(TCipher::MaxKeySize(c.Class), c.KeySize) << cipher->ClassName();
  }
}

TEST(Cipher, SelfTestOfEveryClassPasses) {
  for (TCipherClass cipherClass : kAllCiphers) {
    EXPECT_TRUE(TCipher::SelfTest(cipherClass)) << cipherClass({}, nullptr)->ClassName();
  }
}

TEST(Cipher, CodingBeforeAKeyRaises) {
  std::shared_ptr<TCipher> cipher = CipherClass<TCipher_Rijndael>({}, nullptr);
  std::uint8_t buffer[16] = {};
  const std::string message = "TCipher_Rijndael is not initialized call Init() or InitKey() before.";
  // The unary plus turns each lambda into a plain function pointer. Without it the three would
  // have different types and could not stand in one list.
  for (auto call : {+[](TCipher& c, std::uint8_t* b) { c.EncodeBuffer(b, b, 16); },
                    +[](TCipher& c, std::uint8_t* b) { c.DecodeBuffer(b, b, 16); },
                    +[](TCipher& c, std::uint8_t* b) { c.CodeBuffer(b, 16, paEncode); }}) {
    try {
      call(*cipher, buffer);
      ADD_FAILURE() << "no ECipherException";
    } catch (const ECipherException& e) {
      EXPECT_EQ(e.ErrorCode, 3);
      EXPECT_EQ(e.Message(), message);
    }
  }
  // A second class shows that the message takes its name from the object and is not fixed text.
  std::shared_ptr<TCipher> square = CipherClass<TCipher_Square>({}, nullptr);
  try {
    square->EncodeBuffer(buffer, buffer, 16);
    ADD_FAILURE() << "no ECipherException";
  } catch (const ECipherException& e) {
    EXPECT_EQ(e.Message(), "TCipher_Square is not initialized call Init() or InitKey() before.");
  }
}

TEST(Cipher, CTSChainsTheXorOfCiphertextAndPreviousState) {
  // A password given at construction keys the cipher at once, so no Init call follows.
  std::shared_ptr<TCipher> cipher = CipherClass<TCipher_Rijndael>("password", nullptr);
  // Copied before any coding, as the starting value from which the state is worked out below.
  const std::string vector(reinterpret_cast<const char*>(cipher->Vector()), 16);
  const std::string plain(32, 'p');  // two equal blocks

  const std::string whole = Encode(*cipher, plain);
  cipher->Done();
  const std::string first = Encode(*cipher, plain.substr(0, 16));
  // Must be copied now, since coding the second block replaces it.
  std::string state(reinterpret_cast<const char*>(cipher->Feedback()), 16);
  const std::string second = Encode(*cipher, plain.substr(16));

  // Splitting a message at a block boundary changes nothing, because the state lives on between
  // the calls.
  EXPECT_EQ(first + second, whole);
  EXPECT_NE(whole.substr(0, 16), whole.substr(16, 16));
  std::string expectedState(16, '\0');
  // The state after a block is its ciphertext XOR the state before it, here the vector. A
  // ciphertext byte 0x3C over a state byte 0xFF leaves 0xC3.
  for (int i = 0; i < 16; ++i) expectedState[i] = static_cast<char>(first[i] ^ vector[i]);
  EXPECT_EQ(state, expectedState);

  cipher->Done();  // a new message starts from the vector again
  EXPECT_EQ(Encode(*cipher, plain.substr(0, 16)), first);
}

TEST(Cipher, EveryModeDecodesWhatItEncodes) {
  // Block sizes of 16 and 24 bytes give the same lengths different roles: 17 is one block and a
  // byte for the first, but less than a block for the second.
  for (TCipherClass cipherClass : {CipherClass<TCipher_Rijndael>, CipherClass<TCipher_3TDES>}) {
    for (TCipherMode mode : {cmCTS, cmCBC, cmCFB, cmOFB, cmECB}) {
      // 100 leaves a rest of 4 bytes with either block size, after six blocks of 16 or four of 24.
      // The coded text must keep the exact length, without padding.
      for (std::size_t size : {1u, 15u, 16u, 17u, 24u, 100u}) {
        std::shared_ptr<TCipher> cipher = cipherClass("key", nullptr);
        SCOPED_TRACE(std::string(cipher->ClassName()) + " mode " + std::to_string(mode) + " size " +
                     std::to_string(size));
        cipher->SetMode(mode);
        const std::string plain = Message(size);
        const std::string coded = Encode(*cipher, plain);
        EXPECT_EQ(coded.size(), size);
        // Very short input is left out, as a single coded byte can equal the plain one by chance.
        if (size >= 16) {
          EXPECT_NE(coded, plain);
        }
        // Decoding must start from the same vector as encoding did. Without Done it would go on
        // from the state the last block left.
        cipher->Done();
        EXPECT_EQ(Decode(*cipher, coded), plain);
      }
    }
  }
}

TEST(Cipher, MacModesLeaveTheDataAndMixInEveryByte) {
  for (TCipherMode mode : {cmCTSMAC, cmCBCMAC, cmCFBMAC}) {
    SCOPED_TRACE(mode);
    std::shared_ptr<TCipher> cipher = CipherClass<TCipher_Rijndael>("key", nullptr);
    cipher->SetMode(mode);
    // 20 bytes are one full block and a rest of 4, so the code must also take in data that does
    // not fill a block.
    std::string data = Message(20);
    const std::string original = data;
    cipher->EncodeBuffer(data.data(), data.data(), 20);
    EXPECT_EQ(data, original);
    // In these modes the result is the feedback, not the buffer, so it has to be read before Done
    // resets it.
    const std::string mac(reinterpret_cast<const char*>(cipher->Feedback()), 16);

    cipher->Done();
    data[19] ^= 1;  // only the last byte of the partial block differs
    cipher->DecodeBuffer(data.data(), data.data(), 20);
    EXPECT_NE(std::string(reinterpret_cast<const char*>(cipher->Feedback()), 16), mac);
  }
}

TEST(Cipher, InitKeyLeavesNoKeyInTheHash) {
  std::shared_ptr<TCipher> cipher = CipherClass<TCipher_Rijndael>({}, nullptr);
  cipher->InitKey("secret", nullptr);
  EXPECT_TRUE(cipher->HasHashKey());
  EXPECT_TRUE(cipher->Initialized());
  // fmtCOPY returns the digest as its raw 32 bytes, which can be compared with memory and used as
  // a key below.
  const std::string plainDigest = THash::CalcString(HashClass<THash_RipeMD256>, "secret", nullptr, fmtCOPY);
  const std::string held(reinterpret_cast<const char*>(cipher->Hash()->DigestKey()), 32);
  // InitKey has keyed the cipher from the digest, yet the hash object no longer holds it
  // afterwards.
  EXPECT_NE(held, plainDigest);

  // The key itself is the digest: the same cipher keyed with the raw digest codes alike.
  std::shared_ptr<TCipher> raw = Keyed(CipherClass<TCipher_Rijndael>, plainDigest);
  EXPECT_EQ(Encode(*cipher, Message(48)), Encode(*raw, Message(48)));
}

TEST(Cipher, InitialVectorFromTheCallerOrFromTheKey) {
  std::shared_ptr<TCipher> cipher = CipherClass<TCipher_Blowfish>({}, nullptr);
  const std::string key = "0123456789";
  // Its own Vector: Init wipes it to the pattern first, so the pattern stays.
  cipher->Init(key.data(), 10, cipher->Vector());
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(cipher->Vector()), 8), std::string(8, '\xFF'));

  const std::string given = "ABCDEFGH";
  cipher->Init(key.data(), 10, given.data());
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(cipher->Vector()), 8), given);

  // Without a vector, Init encrypts a block of 0xFF bytes under the new key and uses the result.
  // The next lines do the same by hand with EncryptBlock.
  cipher->Init(key.data(), 10, nullptr);
  std::string pattern(8, '\xFF');
  cipher->EncryptBlock(reinterpret_cast<std::uint8_t*>(pattern.data()));
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(cipher->Vector()), 8), pattern);

  // Protect drops the key and fills the feedback with 0xFF, so the cipher has to be keyed again
  // before further use.
  cipher->Protect();
  EXPECT_FALSE(cipher->Initialized());
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(cipher->Feedback()), 8), std::string(8, '\xFF'));
}

TEST(Cipher, KeysAreCutOrPaddedToTheClassKeySize) {
  // 40 bytes are 8 more than Rijndael takes, so the last 8 must have no effect.
  const std::string longKey = Message(40);
  EXPECT_EQ(Encode(*Keyed(CipherClass<TCipher_Rijndael>, longKey), Message(32)),
            Encode(*Keyed(CipherClass<TCipher_Rijndael>, longKey.substr(0, 32)), Message(32)));
  // A 10-byte AES key is the 16-byte key with six zero bytes.
  EXPECT_EQ(Encode(*Keyed(CipherClass<TCipher_Rijndael>, longKey.substr(0, 10)), Message(32)),
            Encode(*Keyed(CipherClass<TCipher_Rijndael>, longKey.substr(0, 10) + std::string(6, '\0')), Message(32)));
  // Blowfish reads its key cycled: "ab" and "abab" are one key. An empty key works.
  EXPECT_EQ(Encode(*Keyed(CipherClass<TCipher_Blowfish>, "ab"), Message(16)),
            Encode(*Keyed(CipherClass<TCipher_Blowfish>, "abab"), Message(16)));
  // Three bytes do not divide a four-byte word evenly, so the repetition has to run on across word
  // boundaries: abca, bcab, cabc.
  EXPECT_EQ(Encode(*Keyed(CipherClass<TCipher_Blowfish>, "abc"), Message(16)),
            Encode(*Keyed(CipherClass<TCipher_Blowfish>, "abcabc"), Message(16)));
  EXPECT_EQ(Encode(*Keyed(CipherClass<TCipher_Blowfish>, ""), Message(16)),
            Encode(*Keyed(CipherClass<TCipher_Blowfish>, std::string(4, '\0')), Message(16)));
}

// The engine's 24-byte triple DES built from single DES: stage by stage, with only the
// words w1 and w2 exchanged between stages.
std::string ReferenceTripleBlock(const std::string& Key, std::string Block) {
  // Runs one DES key over the three blocks separately. Any mixing between blocks comes from the
  // exchanges between the stages.
  auto stage = [&](int keyIndex, bool encrypt) {
    const auto* key = reinterpret_cast<const CryptoPP::byte*>(Key.data() + keyIndex * 8);
    for (int i = 0; i < 3; ++i) {
      auto* block = reinterpret_cast<CryptoPP::byte*>(Block.data() + i * 8);
      if (encrypt) {
        CryptoPP::DES::Encryption(key, 8).ProcessBlock(block);
      } else {
        CryptoPP::DES::Decryption(key, 8).ProcessBlock(block);
      }
    }
  };
  // Counted in four-byte words from w0, this exchanges bytes 4 to 7 with bytes 8 to 11, that is
  // the second half of the first block with the first half of the second. The third block, w4 and
  // w5, takes no part and remains ordinary triple DES.
  auto swap12 = [&] { std::swap_ranges(Block.begin() + 4, Block.begin() + 8, Block.begin() + 8); };
  stage(0, true);
  // The same exchange is made before and after the middle stage. Leaving out either one would give
  // a different block.
  swap12();
  stage(1, false);
  swap12();
  stage(2, true);
  return Block;
}

TEST(Cipher, TripleDESBlockOf24Bytes) {
  const std::string digest = Bytes("00112233445566778899AABBCCDDEEFF");  // a 16-byte key hash
  std::shared_ptr<TCipher> cipher = Keyed(CipherClass<TCipher_3TDES>, digest);
  // Each of the six words has its own digits, so a wrong exchange cannot go unnoticed.
  const std::string plain = Bytes("000000011111111122222222333333334444444455555555");
  std::string block = plain;
  cipher->EncryptBlock(reinterpret_cast<std::uint8_t*>(block.data()));
  // The third DES key is zero: the 16-byte key was padded to 24.
  EXPECT_EQ(Hex(block), Hex(ReferenceTripleBlock(digest + std::string(8, '\0'), plain)));
  // Decryption is checked only by restoring the plain text; the reference covers encryption alone.
  cipher->DecryptBlock(reinterpret_cast<std::uint8_t*>(block.data()));
  EXPECT_EQ(block, plain);
}

TEST(Cipher, HashClassDefaultsToRipeMD256) {
  std::shared_ptr<TCipher> cipher = CipherClass<TCipher_Rijndael>({}, nullptr);
  EXPECT_EQ(cipher->Hash()->ClassName(), "THash_RipeMD256");
  cipher->SetHashClass(HashClass<THash_MD4>);
  EXPECT_EQ(cipher->Hash()->ClassName(), "THash_MD4");
  // A null class does not leave the cipher without a hash but brings back the default.
  cipher->SetHashClass(nullptr);
  EXPECT_EQ(cipher->Hash()->ClassName(), "THash_RipeMD256");
}

TEST(Cipher, ListNamesTheRegisteredClasses) {
  // Reads the list afresh on each call, so the same lambda serves before and after the
  // registrations.
  auto texts = [] {
    std::vector<std::string> result;
    for (const TCipherListEntry& entry : CipherList()) result.push_back(entry.Text);
    return result;
  };
  // Holds only while no other test in the process has registered a cipher before this one.
  EXPECT_EQ(texts(), std::vector<std::string>{"Rijndael="});
  // With an empty name the entry is called after the class, less its "TCipher_" prefix, hence
  // "3TDES".
  RegisterCipher(CipherClass<TCipher_3TDES>, "", "engine triple DES");
  // Rijndael is already listed, so this changes the name and description of its entry and adds no
  // second one. It keeps the first place, ahead of the entry added just before.
  RegisterCipher(CipherClass<TCipher_Rijndael>, "AES", "Rijndael, 128-bit block");
  EXPECT_EQ(texts(), (std::vector<std::string>{"AES=Rijndael, 128-bit block", "3TDES=engine triple DES"}));
  EXPECT_EQ(CipherList()[1].Class, CipherClass<TCipher_3TDES>);
}

}  // namespace
}  // namespace qdb
