#include "engine/foundation/protection/Cipher_Blowfish.h"

#include <cstring>

namespace qdb {

namespace {

constexpr char kBlowfishSelfTestData[] =
    "\x94\x39\x24\x4D\xD8\xA5\x12\xF6\x4A\x24\x11\x97\x9B\xF0\x80\x77"
    "\xAC\x1F\x93\x01\x2F\x95\xCA\xCB\x34\x42\xC7\x44\x07\xE7\x51\x51";

// Crypto++ takes keys of at least 4 bytes. The schedule reads the key cycled, so a
// shorter key repeated to 4 bytes or more gives the same schedule; an empty key is one
// zero byte.
constexpr std::size_t kMinKeyLength = 4;

}  // namespace

TCipher_Blowfish::TCipher_Blowfish(std::shared_ptr<TProtection> AProtection)
    : TCipher_Primitive(56, std::move(AProtection)) {}

std::string_view TCipher_Blowfish::GetSelfTestData() const { return {kBlowfishSelfTestData, sizeof(kBlowfishSelfTestData) - 1}; }

void TCipher_Blowfish::SetupKey(const std::uint8_t* Key, std::int32_t Size) {
  const std::size_t length = Size > 0 ? static_cast<std::size_t>(Size) : 1;
  if (length >= kMinKeyLength) {
    FPrimitive.SetKey(Key, length);
    return;
  }
  std::uint8_t repeated[2 * kMinKeyLength];
  std::size_t repeatedLength = 0;
  while (repeatedLength < kMinKeyLength) {
    std::memcpy(repeated + repeatedLength, Key, length);
    repeatedLength += length;
  }
  FPrimitive.SetKey(repeated, repeatedLength);
  explicit_bzero(repeated, sizeof(repeated));
}

}  // namespace qdb
