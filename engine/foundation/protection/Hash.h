#pragma once
// THash: the base of the hash classes. A hash is a protection object: besides the
// message interface (Init, Calc, Done, then the digest) it can code buffers through
// the protection chain, and its class operations hash a buffer, text, stream or file
// in one call and give the digest as text of a string format.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "engine/foundation/protection/Protection.h"

namespace qdb {

class THash;

// A hash class: makes an instance chained to AProtection.
using THashClass = std::shared_ptr<THash> (*)(std::shared_ptr<TProtection> AProtection);

template <class HashT>
inline constexpr THashClass HashClass = [](std::shared_ptr<TProtection> AProtection) -> std::shared_ptr<THash> {
  return std::make_shared<HashT>(std::move(AProtection));
};

class THash : public TProtection {
public:
  using TProtection::TProtection;

  // Starts a new message.
  virtual void Init() = 0;
  // Adds DataSize bytes; nothing for DataSize of 0 or less.
  virtual void Calc(const void* Data, std::int32_t DataSize) = 0;
  // Ends the message; DigestKey then holds the digest.
  virtual void Done() = 0;
  virtual std::uint8_t* DigestKey() = 0;
  virtual std::int32_t DigestKeySize() const = 0;
  // The digest of the class self-test (the hash of SelfTestBlock).
  virtual std::string_view GetSelfTestData() const = 0;

  // The digest as text of the string format Format (-1: the default format).
  std::string DigestStr(std::int32_t Format);

  void BeginCoding(TPAction Action) override;
  void EndCoding(TPAction Action) override;
  void CodeBlock(void* Buffer, std::int32_t Size, TPAction Action) override;

  // The class operations: hash in one call through an instance of HashClass chained
  // to Protection, and give the digest as text of the string format Format.
  static std::string CalcBuffer(THashClass HashClass, const void* Buffer, std::int32_t BufferSize,
                                std::shared_ptr<TProtection> Protection, std::int32_t Format);
  static std::string CalcString(THashClass HashClass, std::string_view Data, std::shared_ptr<TProtection> Protection,
                                std::int32_t Format);
  // StreamSize below 0 hashes the whole stream from its start.
  static std::string CalcStream(THashClass HashClass, plat::TStream& Stream, std::int64_t StreamSize,
                                std::shared_ptr<TProtection> Protection, std::int32_t Format);
  static std::string CalcFile(THashClass HashClass, const std::string& FileName,
                              std::shared_ptr<TProtection> Protection, std::int32_t Format);

  // Whether the class hashes SelfTestBlock to its GetSelfTestData.
  static bool SelfTest(THashClass HashClass);

private:
  // Codes Buffer in pieces of DigestKeySize bytes with a running digest.
  void CodePieces(std::uint8_t* Buffer, std::int32_t Size, TPAction Action);
};

// The fixed 32 bytes that the self-tests of hashes and ciphers code.
extern const std::uint8_t SelfTestBlock[32];

}  // namespace qdb
