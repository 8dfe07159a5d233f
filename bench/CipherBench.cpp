// Page encryption: EncryptBuffer and DecryptBuffer on 4096-byte pages, one call per
// page, for every database cipher, each beside the raw Crypto++ block primitive on the
// same bytes, and beside keying a new cipher object for every page.
//
// The raw primitive runs two ways. "raw" codes the blocks independently, so the
// processor overlaps them. "raw chained" XORs each block with the previous result
// before encrypting it, as every chaining mode must when encrypting: that is the floor
// for EncryptBuffer. Decryption in cmCTS needs no previous result, so DecryptBuffer
// compares with "raw".

#include <benchmark/benchmark.h>

#include <crypto++/aes.h>
#include <crypto++/blowfish.h>
#include <crypto++/des.h>
#include <crypto++/square.h>
#include <crypto++/twofish.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/foundation/protection/Cipher_Rijndael.h"
#include "engine/foundation/protection/CryptBuffer.h"
#include "engine/foundation/protection/Hash_RipeMD128.h"
#include "engine/foundation/types/QDBNameTables.h"

namespace {

constexpr std::int32_t kPageSize = 4096;
const std::string kPassword = "benchmark password";

void SetPageRate(benchmark::State& state) {
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * kPageSize);
}

using CryptBufferCall = bool (*)(qdb::TQDBCryptoAlgorithm, void*, std::int32_t, std::string_view);

// EncryptBuffer or DecryptBuffer, one call per page.
void BM_CryptBuffer(benchmark::State& state, CryptBufferCall call, qdb::TQDBCryptoAlgorithm algorithm) {
  std::vector<std::uint8_t> page(kPageSize, 0x5A);
  for (auto _ : state) {
    call(algorithm, page.data(), kPageSize, kPassword);
    benchmark::ClobberMemory();
  }
  SetPageRate(state);
}

// The raw primitive: every block of the page through ProcessBlock, in place.
template <class Transformation>
void BM_RawPrimitive(benchmark::State& state, std::size_t keyLength) {
  const std::vector<CryptoPP::byte> key(keyLength, 0x42);
  Transformation transformation(key.data(), key.size());
  const std::size_t block = transformation.BlockSize();
  std::vector<CryptoPP::byte> page(kPageSize, 0x5A);
  for (auto _ : state) {
    for (std::size_t pos = 0; pos + block <= page.size(); pos += block) transformation.ProcessBlock(&page[pos]);
    benchmark::ClobberMemory();
  }
  SetPageRate(state);
}

// Encryption with each block depending on the one before (CBC on the raw primitive).
template <class Transformation>
void BM_RawChained(benchmark::State& state, std::size_t keyLength) {
  const std::vector<CryptoPP::byte> key(keyLength, 0x42);
  Transformation transformation(key.data(), key.size());
  const std::size_t block = transformation.BlockSize();
  std::vector<CryptoPP::byte> page(kPageSize, 0x5A);
  for (auto _ : state) {
    for (std::size_t pos = block; pos + block <= page.size(); pos += block) {
      for (std::size_t i = 0; i < block; ++i) page[pos + i] ^= page[pos - block + i];
      transformation.ProcessBlock(&page[pos]);
    }
    benchmark::ClobberMemory();
  }
  SetPageRate(state);
}

// What each page cost without the key cache: a new cipher keyed from the password.
void BM_NewCipherPerPage(benchmark::State& state) {
  std::vector<std::uint8_t> page(kPageSize, 0x5A);
  for (auto _ : state) {
    std::shared_ptr<qdb::TCipher> cipher = qdb::CipherClass<qdb::TCipher_Rijndael>(kPassword, nullptr);
    cipher->SetHashClass(qdb::HashClass<qdb::THash_RipeMD128>);
    cipher->InitKey(kPassword, cipher->Vector());
    cipher->EncodeBuffer(page.data(), page.data(), kPageSize);
    benchmark::ClobberMemory();
  }
  SetPageRate(state);
}

using RawBenchmark = void (*)(benchmark::State&, std::size_t);

struct RawPrimitive {
  RawBenchmark Encrypt;
  RawBenchmark EncryptChained;
  RawBenchmark Decrypt;
  std::size_t KeyLength;
};

template <class Cipher>
constexpr RawPrimitive Raw(std::size_t KeyLength) {
  return {BM_RawPrimitive<typename Cipher::Encryption>, BM_RawChained<typename Cipher::Encryption>,
          BM_RawPrimitive<typename Cipher::Decryption>, KeyLength};
}

// The primitive behind each TQDBCryptoAlgorithm, with the key length its key hash
// gives; the engine's 24-byte triple DES does the work of three-key triple DES.
const RawPrimitive kRawPrimitives[qdb::CryptoAlgorithmCount] = {
    Raw<CryptoPP::AES>(16),
    Raw<CryptoPP::AES>(32),
    Raw<CryptoPP::DES>(8),
    Raw<CryptoPP::DES_EDE3>(24),
    Raw<CryptoPP::Blowfish>(32),
    Raw<CryptoPP::Twofish>(16),
    Raw<CryptoPP::Twofish>(32),
    Raw<CryptoPP::Square>(16),
};

void Register() {
  for (int i = 0; i < qdb::CryptoAlgorithmCount; ++i) {
    const auto algorithm = static_cast<qdb::TQDBCryptoAlgorithm>(i);
    const std::string name = qdb::CryptoAlgorithmNames[i];
    const RawPrimitive& raw = kRawPrimitives[i];
    benchmark::RegisterBenchmark(("raw encrypt/" + name).c_str(), raw.Encrypt, raw.KeyLength);
    benchmark::RegisterBenchmark(("raw chained encrypt/" + name).c_str(), raw.EncryptChained, raw.KeyLength);
    benchmark::RegisterBenchmark(("EncryptBuffer/" + name).c_str(), BM_CryptBuffer, qdb::EncryptBuffer, algorithm);
    benchmark::RegisterBenchmark(("raw decrypt/" + name).c_str(), raw.Decrypt, raw.KeyLength);
    benchmark::RegisterBenchmark(("DecryptBuffer/" + name).c_str(), BM_CryptBuffer, qdb::DecryptBuffer, algorithm);
  }
  benchmark::RegisterBenchmark("new cipher per page/Rijndael_128", BM_NewCipherPerPage);
}

const int kRegistered = (Register(), 0);

}  // namespace
