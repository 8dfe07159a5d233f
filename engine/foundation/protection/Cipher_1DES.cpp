/*
 * Supplies DES with its 8-byte key size, expected self-test bytes and key setup; block coding
 * comes from TCipher_Primitive.
 */
#include "engine/foundation/protection/Cipher_1DES.h"

namespace qdb {

namespace {

constexpr char k1DESSelfTestData[] =
    "\xD6\xB5\x7F\x6D\xF2\xBB\xC8\x25\x28\xDA\x1C\xC5\xDE\xF4\x08\x8C"
    "\x01\xEA\x2E\x36\x5F\x38\x72\x08\xCD\x13\x26\xCF\xF6\x2B\xE7\xEA";

}  // namespace

TCipher_1DES::TCipher_1DES(std::shared_ptr<TProtection> AProtection)
    : TCipher_Primitive(8, std::move(AProtection)) {}

std::string_view TCipher_1DES::GetSelfTestData() const { return {k1DESSelfTestData, sizeof(k1DESSelfTestData) - 1}; }

// Size goes unused because Key already holds KeySize() bytes: a 5-byte key arrives with three
// zeros behind it.
void TCipher_1DES::SetupKey(const std::uint8_t* Key, std::int32_t) {
  FPrimitive.SetKey(Key, static_cast<std::size_t>(KeySize()));
}

}  // namespace qdb
