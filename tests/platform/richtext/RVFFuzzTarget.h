#pragma once
// A libFuzzer-form target over the document stream: loads the bytes with and without
// taking their style tables; a stream that loads must write back to its own bytes,
// what is saved from the loaded document must load again to the same document, and
// so must what a shown view saves after laying the document out.
// A violation aborts, as a fuzzer expects.

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size);
