// Page encryption: EncryptBuffer and DecryptBuffer on 4096-byte pages, one call per
// page, for every database cipher, each beside the raw Crypto++ block primitive on the
// same bytes (one block at a time, as a chaining mode must), and beside keying a new
// cipher object for every page.

#include <benchmark/benchmark.h>

#include <crypto++/aes.h>
#include <crypto++/blowfish.h>
#include <crypto++/des.h>
#include <crypto++/square.h>
#include <crypto++/twofish.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/foundation/Cipher_Rijndael.h"
#include "engine/foundation/CryptBuffer.h"
#include "engine/foundation/Hash_RipeMD128.h"
#include "engine/foundation/QDBNameTables.h"

namespace {

constexpr std::int32_t kPageSize = 4096;
const std::string kPassword = "benchmark password";

void SetPageRate(benchmark::State& state) {
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * kPageSize);
}

void BM_EncryptBuffer(benchmark::State& state, qdb::TQDBCryptoAlgorithm algorithm) {
  std::vector<std::uint8_t> page(kPageSize, 0x5A);
  for (auto _ : state) {
    qdb::EncryptBuffer(algorithm, page.data(), kPageSize, kPassword);
    benchmark::ClobberMemory();
  }
  SetPageRate(state);
}

void BM_DecryptBuffer(benchmark::State& state, qdb::TQDBCryptoAlgorithm algorithm) {
  std::vector<std::uint8_t> page(kPageSize, 0x5A);
  for (auto _ : state) {
    qdb::DecryptBuffer(algorithm, page.data(), kPageSize, kPassword);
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

struct RawPrimitive {
  void (*Encrypt)(benchmark::State&, std::size_t);
  void (*Decrypt)(benchmark::State&, std::size_t);
  std::size_t KeyLength;
};

// The primitive behind each TQDBCryptoAlgorithm, with the key length its key hash
// gives; the engine's 24-byte triple DES does the work of three-key triple DES.
const RawPrimitive kRawPrimitives[qdb::CryptoAlgorithmCount] = {
    {BM_RawPrimitive<CryptoPP::AES::Encryption>, BM_RawPrimitive<CryptoPP::AES::Decryption>, 16},
    {BM_RawPrimitive<CryptoPP::AES::Encryption>, BM_RawPrimitive<CryptoPP::AES::Decryption>, 32},
    {BM_RawPrimitive<CryptoPP::DES::Encryption>, BM_RawPrimitive<CryptoPP::DES::Decryption>, 8},
    {BM_RawPrimitive<CryptoPP::DES_EDE3::Encryption>, BM_RawPrimitive<CryptoPP::DES_EDE3::Decryption>, 24},
    {BM_RawPrimitive<CryptoPP::Blowfish::Encryption>, BM_RawPrimitive<CryptoPP::Blowfish::Decryption>, 32},
    {BM_RawPrimitive<CryptoPP::Twofish::Encryption>, BM_RawPrimitive<CryptoPP::Twofish::Decryption>, 16},
    {BM_RawPrimitive<CryptoPP::Twofish::Encryption>, BM_RawPrimitive<CryptoPP::Twofish::Decryption>, 32},
    {BM_RawPrimitive<CryptoPP::Square::Encryption>, BM_RawPrimitive<CryptoPP::Square::Decryption>, 16},
};

void Register() {
  for (int i = 0; i < qdb::CryptoAlgorithmCount; ++i) {
    const auto algorithm = static_cast<qdb::TQDBCryptoAlgorithm>(i);
    const std::string name = qdb::CryptoAlgorithmNames[i];
    const RawPrimitive& raw = kRawPrimitives[i];
    benchmark::RegisterBenchmark(("raw encrypt/" + name).c_str(), raw.Encrypt, raw.KeyLength);
    benchmark::RegisterBenchmark(("EncryptBuffer/" + name).c_str(), BM_EncryptBuffer, algorithm);
    benchmark::RegisterBenchmark(("raw decrypt/" + name).c_str(), raw.Decrypt, raw.KeyLength);
    benchmark::RegisterBenchmark(("DecryptBuffer/" + name).c_str(), BM_DecryptBuffer, algorithm);
  }
  benchmark::RegisterBenchmark("new cipher per page/Rijndael_128", BM_NewCipherPerPage);
}

const int kRegistered = (Register(), 0);

}  // namespace
