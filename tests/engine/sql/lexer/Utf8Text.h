#pragma once
// UTF-8 and UTF-16 for the tokenizer's tests: scripts written in the sources and read
// from fuzzing bytes, and token texts in failure messages. A malformed sequence reads
// as U+FFFD, so any bytes give a script.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace qdb::test {

inline std::u16string FromUtf8(std::string_view Bytes) {
  std::u16string out;
  std::size_t i = 0;
  while (i < Bytes.size()) {
    const auto lead = static_cast<std::uint8_t>(Bytes[i]);
    const int extra = lead < 0x80 ? 0 : (lead >> 5) == 0x6 ? 1 : (lead >> 4) == 0xE ? 2 : (lead >> 3) == 0x1E ? 3 : -1;
    char32_t code = extra == 0 ? lead : extra == 1 ? lead & 0x1F : extra == 2 ? lead & 0x0F : lead & 0x07;
    bool valid = extra >= 0 && i + extra < Bytes.size();
    for (int k = 1; valid && k <= extra; ++k) {
      const auto next = static_cast<std::uint8_t>(Bytes[i + k]);
      valid = (next & 0xC0) == 0x80;
      code = (code << 6) | (next & 0x3F);
    }
    if (!valid || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) {
      out += u'\uFFFD';
      ++i;
      continue;
    }
    if (code >= 0x10000) {
      code -= 0x10000;
      out += static_cast<char16_t>(0xD800 + (code >> 10));
      out += static_cast<char16_t>(0xDC00 + (code & 0x3FF));
    } else {
      out += static_cast<char16_t>(code);
    }
    i += extra + 1;
  }
  return out;
}

// Units outside the Basic Multilingual Plane come out one by one, as three bytes each:
// enough for reading test output.
inline std::string ToUtf8(std::u16string_view Text) {
  std::string out;
  for (char16_t c : Text) {
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else if (c < 0x800) {
      out += static_cast<char>(0xC0 | (c >> 6));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      out += static_cast<char>(0xE0 | (c >> 12));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return out;
}

}  // namespace qdb::test
