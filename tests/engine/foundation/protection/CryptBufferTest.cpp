#include "engine/foundation/protection/CryptBuffer.h"

#include <gtest/gtest.h>

#include <crypto++/aes.h>
#include <crypto++/cpu.h>
#include <crypto++/ripemd.h>

#include <algorithm>
#include <atomic>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "engine/foundation/protection/Cipher_1DES.h"
#include "engine/foundation/protection/Cipher_3TDES.h"
#include "engine/foundation/protection/Cipher_Blowfish.h"
#include "engine/foundation/protection/Cipher_Rijndael.h"
#include "engine/foundation/protection/Cipher_Square.h"
#include "engine/foundation/protection/Cipher_Twofish.h"
#include "engine/foundation/protection/Hash_RipeMD128.h"
#include "engine/foundation/protection/Hash_RipeMD256.h"
#include "engine/foundation/types/QDBNameTables.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/FileContent.h"

namespace qdb {
namespace {

using test::ReadFile;

// "Пароль" in the engine code page, so that the key bytes of the golden files are fixed.
const std::string kGoldenPassword = "Golden \xCF\xE0\xF0\xEE\xEB\xFC";
const std::int32_t kGoldenSizes[] = {512, 4096};

// Page-like content whose 16-byte blocks repeat.
std::string Plain(std::int32_t Size) {
  std::string text;
  while (static_cast<std::int32_t>(text.size()) < Size) text += "Quillstore page ";
  text.resize(static_cast<std::size_t>(Size));
  return text;
}

std::string Encrypted(TQDBCryptoAlgorithm Algorithm, std::string Data, const std::string& Password) {
  EXPECT_TRUE(EncryptBuffer(Algorithm, Data.data(), static_cast<std::int32_t>(Data.size()), Password));
  return Data;
}

std::string Decrypted(TQDBCryptoAlgorithm Algorithm, std::string Data, const std::string& Password) {
  EXPECT_TRUE(DecryptBuffer(Algorithm, Data.data(), static_cast<std::int32_t>(Data.size()), Password));
  return Data;
}

std::vector<TQDBCryptoAlgorithm> AllAlgorithms() {
  std::vector<TQDBCryptoAlgorithm> all;
  for (int i = 0; i < CryptoAlgorithmCount; ++i) all.push_back(static_cast<TQDBCryptoAlgorithm>(i));
  return all;
}

std::string GoldenFileName(const std::string& Dir, TQDBCryptoAlgorithm Algorithm, std::int32_t Size) {
  return Dir + "/cipher-golden/" + CryptoAlgorithmNames[Algorithm] + "-" + std::to_string(Size) + ".bin";
}


TEST(CryptBuffer, EveryAlgorithmRestoresTheBuffer) {
  for (TQDBCryptoAlgorithm algorithm : AllAlgorithms()) {
    for (std::int32_t size : {100, 512, 4096}) {
      SCOPED_TRACE(std::string(CryptoAlgorithmNames[algorithm]) + " " + std::to_string(size));
      const std::string plain = Plain(size);
      const std::string coded = Encrypted(algorithm, plain, "pass");
      EXPECT_EQ(coded.size(), plain.size());
      EXPECT_NE(coded, plain);
      EXPECT_EQ(Decrypted(algorithm, coded, "pass"), plain);
      EXPECT_NE(Decrypted(algorithm, coded, "Pass"), plain);
    }
  }
}

TEST(CryptBuffer, EqualBlocksGiveDifferentCiphertext) {
  for (TQDBCryptoAlgorithm algorithm : AllAlgorithms()) {
    const std::string coded = Encrypted(algorithm, std::string(96, 'z'), "pass");
    EXPECT_NE(coded.substr(0, 24), coded.substr(24, 24)) << CryptoAlgorithmNames[algorithm];
    EXPECT_NE(coded.substr(0, 48), coded.substr(48, 48)) << CryptoAlgorithmNames[algorithm];
  }
}

TEST(CryptBuffer, UnknownAlgorithmLeavesTheBuffer) {
  std::string data = Plain(64);
  const auto unknown = static_cast<TQDBCryptoAlgorithm>(8);
  EXPECT_TRUE(EncryptBuffer(unknown, data.data(), 64, "pass"));
  EXPECT_TRUE(DecryptBuffer(unknown, data.data(), 64, "pass"));
  EXPECT_EQ(data, Plain(64));
}

// What a call does without the cache: a new cipher object of the algorithm's class,
// keyed with the algorithm's hash from the password and its own vector.
TEST(CryptBuffer, CodesAsANewCipherPerCallWould) {
  struct Selection {
    TCipherClass Cipher;
    THashClass KeyHash;
  };
  const Selection selections[CryptoAlgorithmCount] = {
      {CipherClass<TCipher_Rijndael>, HashClass<THash_RipeMD128>},
      {CipherClass<TCipher_Rijndael>, HashClass<THash_RipeMD256>},
      {CipherClass<TCipher_1DES>, HashClass<THash_RipeMD128>},
      {CipherClass<TCipher_3TDES>, HashClass<THash_RipeMD128>},
      {CipherClass<TCipher_Blowfish>, HashClass<THash_RipeMD256>},
      {CipherClass<TCipher_Twofish>, HashClass<THash_RipeMD128>},
      {CipherClass<TCipher_Twofish>, HashClass<THash_RipeMD256>},
      {CipherClass<TCipher_Square>, HashClass<THash_RipeMD128>},
  };
  for (TQDBCryptoAlgorithm algorithm : AllAlgorithms()) {
    SCOPED_TRACE(CryptoAlgorithmNames[algorithm]);
    for (int call = 0; call < 2; ++call) {  // the second call comes from the cache
      std::shared_ptr<TCipher> cipher = selections[algorithm].Cipher("secret", nullptr);
      cipher->SetHashClass(selections[algorithm].KeyHash);
      cipher->InitKey("secret", cipher->Vector());
      std::string expected = Plain(1000);
      cipher->EncodeBuffer(expected.data(), expected.data(), 1000);
      EXPECT_EQ(Encrypted(algorithm, Plain(1000), "secret"), expected);
    }
  }
}

// The stored form stated with Crypto++ alone: the key is the RIPEMD-128 digest of the
// password, the initial vector is sixteen 0xFF bytes, and a block's chaining value is
// the XOR of its ciphertext and the previous chaining value.
TEST(CryptBuffer, RijndaelPagesAreAESUnderTheDigestOfThePassword) {
  CryptoPP::byte key[16];
  CryptoPP::RIPEMD128().CalculateDigest(key, reinterpret_cast<const CryptoPP::byte*>(kGoldenPassword.data()),
                                         kGoldenPassword.size());
  CryptoPP::AES::Encryption aes(key, sizeof(key));
  const std::string plain = Plain(32);
  std::string expected(32, '\0');
  CryptoPP::byte chaining[16];
  std::fill(std::begin(chaining), std::end(chaining), 0xFF);
  for (int block = 0; block < 2; ++block) {
    CryptoPP::byte data[16];
    for (int i = 0; i < 16; ++i) data[i] = static_cast<CryptoPP::byte>(plain[block * 16 + i]) ^ chaining[i];
    aes.ProcessBlock(data);
    for (int i = 0; i < 16; ++i) {
      expected[block * 16 + i] = static_cast<char>(data[i]);
      chaining[i] ^= data[i];
    }
  }
  EXPECT_EQ(Encrypted(craRijndael_128, plain, kGoldenPassword), expected);
}

TEST(CryptBuffer, ThreadsCodeWithManyKeysAtOnce) {
  // More passwords than the cache keeps, so keys are dropped and made again meanwhile.
  std::vector<std::string> passwords;
  for (int i = 0; i < 12; ++i) passwords.push_back("password " + std::to_string(i));
  std::vector<std::string> expected;
  for (std::size_t i = 0; i < passwords.size(); ++i) {
    expected.push_back(Encrypted(static_cast<TQDBCryptoAlgorithm>(i % CryptoAlgorithmCount), Plain(512), passwords[i]));
  }
  std::vector<int> mismatches(4, 0);
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&, t] {
      for (int round = 0; round < 30; ++round) {
        const std::size_t i = static_cast<std::size_t>(round * 5 + t) % passwords.size();
        const auto algorithm = static_cast<TQDBCryptoAlgorithm>(i % CryptoAlgorithmCount);
        std::string data = Plain(512);
        EncryptBuffer(algorithm, data.data(), 512, passwords[i]);
        if (data != expected[i]) ++mismatches[t];
        DecryptBuffer(algorithm, data.data(), 512, passwords[i]);
        if (data != Plain(512)) ++mismatches[t];
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(mismatches, std::vector<int>(4, 0));
}

// Four threads code pages under one password at once, on a processor that Crypto++
// takes to have no AES instructions: its SSE2 code for AES then keeps its scratch
// space in the keyed object, which two threads must not use together. Prints the
// number of pages that came out wrong.
QDB_CHILD_SCENARIO(CodeFromThreadsWithoutAESInstructions) {
#ifdef CRYPTOPP_CPUID_AVAILABLE
  CryptoPP::HasAESNI();  // the processor is examined once; its answer is then overridden
  CryptoPP::g_hasAESNI = false;
#endif
  const std::string plain = Plain(4096);
  const std::string expected = Encrypted(craRijndael_128, plain, "pass");
  std::atomic<int> wrong{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&] {
      for (int page = 0; page < 100; ++page) {
        std::string data = plain;
        EncryptBuffer(craRijndael_128, data.data(), 4096, "pass");
        if (data != expected) ++wrong;
        DecryptBuffer(craRijndael_128, data.data(), 4096, "pass");
        if (data != plain) ++wrong;
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  std::cout << wrong.load() << std::endl;
  return 0;
}

// In a process of its own: the override holds for the whole process.
TEST(CryptBuffer, ThreadsCodeWithOneKeyWithoutAESInstructions) {
  test::ChildProcess child = test::ChildProcess::Start("CodeFromThreadsWithoutAESInstructions");
  EXPECT_EQ(child.ReadLine(), "0");
  EXPECT_EQ(child.Wait(), 0);
}

// The files under data/cipher-golden hold Plain(512) and Plain(4096) encrypted with
// kGoldenPassword by each algorithm. They pin the stored form of encrypted pages:
// cipher, key hash, chaining and initial vector.
TEST(CryptBuffer, EncryptsAsTheGoldenFiles) {
  for (TQDBCryptoAlgorithm algorithm : AllAlgorithms()) {
    for (std::int32_t size : kGoldenSizes) {
      const std::string name = GoldenFileName(QDB_TESTS_DIR "/engine/foundation/protection/data", algorithm, size);
      EXPECT_EQ(Encrypted(algorithm, Plain(size), kGoldenPassword), ReadFile(name)) << name;
    }
  }
}

// Decrypts every golden file and prints one line per file.
QDB_CHILD_SCENARIO(DecryptCipherGolden) {
  for (TQDBCryptoAlgorithm algorithm : AllAlgorithms()) {
    for (std::int32_t size : kGoldenSizes) {
      std::string data = ReadFile(GoldenFileName(args.at(0), algorithm, size));
      const bool done = DecryptBuffer(algorithm, data.data(), static_cast<std::int32_t>(data.size()), kGoldenPassword);
      std::cout << CryptoAlgorithmNames[algorithm] << " " << size << " "
                << (done && data == Plain(size) ? "plain" : "wrong") << std::endl;
    }
  }
  return 0;
}

TEST(CryptBuffer, AnotherProcessDecryptsTheGoldenFiles) {
  test::ChildProcess child = test::ChildProcess::Start("DecryptCipherGolden", {QDB_TESTS_DIR "/engine/foundation/protection/data"});
  for (TQDBCryptoAlgorithm algorithm : AllAlgorithms()) {
    for (std::int32_t size : kGoldenSizes) {
      EXPECT_EQ(child.ReadLine(), std::string(CryptoAlgorithmNames[algorithm]) + " " + std::to_string(size) + " plain");
    }
  }
  EXPECT_EQ(child.Wait(), 0);
}

// Writes the golden files anew; run by hand only when their format is meant to change:
//   foundation_tests --qdb-child WriteCipherGolden tests/engine/foundation/data
QDB_CHILD_SCENARIO(WriteCipherGolden) {
  for (TQDBCryptoAlgorithm algorithm : AllAlgorithms()) {
    for (std::int32_t size : kGoldenSizes) {
      std::ofstream(GoldenFileName(args.at(0), algorithm, size), std::ios::binary)
          << Encrypted(algorithm, Plain(size), kGoldenPassword);
    }
  }
  return 0;
}

}  // namespace
}  // namespace qdb
