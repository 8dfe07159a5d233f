/*
 * Sets up Square with a fixed 16-byte key, leaving block coding to TCipher_Primitive.
 */
#include "engine/foundation/protection/Cipher_Square.h"

namespace qdb {

namespace {

constexpr char kSquareSelfTestData[] =
    "\xDC\xB7\xF3\x79\x78\x7B\xE4\x39\x5A\xCF\xB7\xEB\x7D\x00\x47\xFE"
    "\xF9\x83\xBD\x0D\x71\x29\xE2\x05\xC9\x60\x49\x5D\xB0\x7D\xB8\x26";

}  // namespace

TCipher_Square::TCipher_Square(std::shared_ptr<TProtection> AProtection)
    : TCipher_Primitive(16, std::move(AProtection)) {}

std::string_view TCipher_Square::GetSelfTestData() const { return {kSquareSelfTestData, sizeof(kSquareSelfTestData) - 1}; }

// The full KeySize() is used whatever the given length, so a 10-byte key counts with its six
// trailing zeros.
void TCipher_Square::SetupKey(const std::uint8_t* Key, std::int32_t) {
  FPrimitive.SetKey(Key, static_cast<std::size_t>(KeySize()));
}

}  // namespace qdb
