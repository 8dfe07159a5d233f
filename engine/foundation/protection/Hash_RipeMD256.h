#pragma once
// THash_RipeMD256: RIPEMD-256 over the MD4 family's framing; the default key hash of
// the ciphers.

#include "engine/foundation/protection/Hash_MD4.h"

namespace qdb {

class THash_RipeMD256 : public THash_MD4 {
public:
  using THash_MD4::THash_MD4;

  std::string_view ClassName() const override { return "THash_RipeMD256"; }
  std::int32_t DigestKeySize() const override { return 32; }
  std::string_view GetSelfTestData() const override;

protected:
  void ProcessBlock(std::uint32_t* Digest, const std::uint32_t* Block) override;
  void LoadInitialValues(std::uint32_t* Digest) override;
};

}  // namespace qdb
