#pragma once
// THash_RipeMD128: RIPEMD-128 over the MD4 family's framing; the key hash of most of
// the database ciphers.

#include "engine/foundation/protection/Hash_MD4.h"

namespace qdb {

class THash_RipeMD128 : public THash_MD4 {
public:
  using THash_MD4::THash_MD4;

  std::string_view ClassName() const override { return "THash_RipeMD128"; }
  std::string_view GetSelfTestData() const override;

protected:
  void ProcessBlock(std::uint32_t* Digest, const std::uint32_t* Block) override;
};

}  // namespace qdb
