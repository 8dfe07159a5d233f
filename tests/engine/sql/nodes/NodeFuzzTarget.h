#pragma once
// The expression nodes' fuzz target: the bytes choose a tree of every node kind over
// values of every storage type (see NodeFuzzTarget.cpp).

#include <cstddef>
#include <cstdint>

namespace qdb::test {

int FuzzNodeTrees(const std::uint8_t* Data, std::size_t Size);

}  // namespace qdb::test
