/*
 * Sets up Twofish with keys of up to 32 bytes, leaving block coding to TCipher_Primitive.
 */
#include "engine/foundation/protection/Cipher_Twofish.h"

namespace qdb {

namespace {

constexpr char kTwofishSelfTestData[] =
    "\x97\x71\x21\x77\x78\x60\x22\xCD\x22\xB5\xDF\x94\x4B\xA7\x2C\x74"
    "\xE8\x90\xE7\xB4\x4D\x2F\x8B\xD5\x16\xD0\x39\x05\x0D\x65\xBB\xAB";

}  // namespace

TCipher_Twofish::TCipher_Twofish(std::shared_ptr<TProtection> AProtection)
    : TCipher_Primitive(32, std::move(AProtection)) {}

std::string_view TCipher_Twofish::GetSelfTestData() const { return {kTwofishSelfTestData, sizeof(kTwofishSelfTestData) - 1}; }

// A Size up to 16 gives a 16-byte key, 17 to 24 gives 24, and more gives 32; Key holds 32 bytes,
// so the padding can be read.
void TCipher_Twofish::SetupKey(const std::uint8_t* Key, std::int32_t Size) {
  FPrimitive.SetKey(Key, StandardKeyLength(Size));
}

}  // namespace qdb
