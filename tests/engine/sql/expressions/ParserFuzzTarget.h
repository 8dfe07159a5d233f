#pragma once
// The parser's fuzz target: the bytes as UTF-8 text through the tokenizer and every
// parsing entry point (see ParserFuzzTarget.cpp).

#include <cstddef>
#include <cstdint>

namespace qdb::test {

int FuzzParser(const std::uint8_t* Data, std::size_t Size);

}  // namespace qdb::test
