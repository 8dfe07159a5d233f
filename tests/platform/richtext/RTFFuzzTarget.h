#pragma once
// A target in libFuzzer's form over the RTF reader: any bytes give False or a document,
// never a sanitizer report, and the reader's work stays within one token and one byte
// visited per input byte. A violation aborts, as a fuzzer expects. (The program's
// LLVMFuzzerTestOneInput is the document stream's; this one has its own name.)

#include <cstddef>
#include <cstdint>

int RTFFuzzTestOneInput(const std::uint8_t* Data, std::size_t Size);
