// libFuzzer's entry for the node trees' fuzz target (built only with clang, as
// sql_nodes_fuzzer; the .cc name keeps it out of the test program, whose tokenizer
// target already has this entry).

#include <cstddef>
#include <cstdint>

#include "tests/engine/sql/nodes/NodeTreeFuzzTarget.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
  static qdb::test::NodeTreeFuzzer fuzzer;
  return fuzzer.Run(Data, Size);
}
