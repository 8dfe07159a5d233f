#pragma once
// The PPM coder of buffer compression: one call codes one whole buffer with a fresh
// model. A coded buffer is a 4-byte header word, little-endian (bits 0-3 the maximum
// order minus 1, bits 4-11 the model memory in MB minus 1, bits 12-15 the variant
// letter minus 'A', that is 6 for G, bits 16-31 zero), then the range coder's output
// for the bytes and the end symbol, ending with the coder's 4-byte flush. No length
// is stored: the decoder stops at the end symbol.
//
// The coder is used one call at a time in the whole process, under PPMLock, so that
// at most one model memory (up to 100 MB) is held at once.

#include <cstdint>
#include <mutex>

namespace qdb {

extern std::mutex PPMLock;

struct TPPMParameters {
  int MaxOrder;
  int MemoryMB;
};

// The order and memory that a compression mode from 1 to 9 selects; false for any
// other mode.
bool PPMParametersForMode(int Mode, TPPMParameters& Parameters);

std::uint32_t PPMHeaderWord(const TPPMParameters& Parameters);

// Codes InSize bytes into OutBuffer and gives the bytes written, header included; 0
// when the parameters are out of range (order 2 to 16, memory 1 to 256 MB), the
// model memory cannot be had, or the output would not fit in OutCapacity bytes.
std::int32_t PPMCompress(const void* InBuffer, std::int32_t InSize, void* OutBuffer, std::int32_t OutCapacity,
                         const TPPMParameters& Parameters);

// Decodes into OutBuffer and gives the bytes decoded; 0 when the header names another
// variant or an order below 2 (which variant G cannot run), the model memory cannot
// be had, the data is not a coded stream, or it decodes to more than OutCapacity
// bytes.
std::int32_t PPMDecompress(const void* InBuffer, std::int32_t InSize, void* OutBuffer, std::int32_t OutCapacity);

}  // namespace qdb
