#pragma once
// THash_MD4: MD4 (RFC 1320), and the message buffering and padding of the whole MD4
// family; RIPEMD-128 and RIPEMD-256 replace only the compression of one block, the
// initial chaining values and the digest size.

#include <cstdint>

#include "engine/foundation/protection/Hash.h"

namespace qdb {

class THash_MD4 : public THash {
public:
  explicit THash_MD4(std::shared_ptr<TProtection> AProtection = nullptr);
  ~THash_MD4() override;

  std::string_view ClassName() const override { return "THash_MD4"; }
  void Init() override;
  void Calc(const void* Data, std::int32_t DataSize) override;
  void Done() override;
  std::uint8_t* DigestKey() override;
  std::int32_t DigestKeySize() const override { return 16; }
  std::string_view GetSelfTestData() const override;

protected:
  static constexpr int kDigestWords = 10;
  static constexpr int kBlockSize = 64;

  // Compresses one block, given as 16 little-endian words, into Digest.
  virtual void ProcessBlock(std::uint32_t* Digest, const std::uint32_t* Block);
  // Fills the chaining words of the class's standard; the rest are zero.
  virtual void LoadInitialValues(std::uint32_t* Digest);

private:
  void ProcessBuffered(const std::uint8_t* Block);

  // Bytes added since Init. 64 bits wide, so that the length in the padding is right
  // for messages of any size.
  std::uint64_t FCount = 0;
  std::uint8_t FBuffer[kBlockSize] = {};
  std::uint32_t FDigest[kDigestWords] = {};
};

}  // namespace qdb
