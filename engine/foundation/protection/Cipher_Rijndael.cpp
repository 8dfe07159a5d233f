/*
 * Sets up AES with keys of up to 32 bytes, leaving block coding to TCipher_Primitive.
 */
#include "engine/foundation/protection/Cipher_Rijndael.h"

namespace qdb {

namespace {

constexpr char kRijndaelSelfTestData[] =
    "\x25\xC5\x18\xC3\x2A\x19\x1D\x67\xAD\x92\x57\xF7\xB8\x7F\x2E\x97"
    "\x89\xAE\x5C\x63\x91\x62\x4C\x3F\xD7\xF7\x6B\x0C\x85\x5E\xF5\xB3";

}  // namespace

TCipher_Rijndael::TCipher_Rijndael(std::shared_ptr<TProtection> AProtection)
    : TCipher_Primitive(32, std::move(AProtection)) {}

std::string_view TCipher_Rijndael::GetSelfTestData() const { return {kRijndaelSelfTestData, sizeof(kRijndaelSelfTestData) - 1}; }

// The given length picks the key size: 20 bytes are taken as 24, the last four being the zeros
// that pad Key.
void TCipher_Rijndael::SetupKey(const std::uint8_t* Key, std::int32_t Size) {
  FPrimitive.SetKey(Key, StandardKeyLength(Size));
}

}  // namespace qdb
