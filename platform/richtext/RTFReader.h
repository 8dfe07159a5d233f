#pragma once
// Reading RTF into a document. Text, paragraph and list styles met in the RTF are found
// in the sheet or added to it; pictures are kept. The input is read into a separate
// document first, and the styles it added are taken back when it is refused, so that a
// damaged or foreign input leaves the caller's document empty and the sheet unchanged.
//
// The reader walks the tokens once with an explicit group stack (no recursion per
// group); every number is clamped, hexadecimal and \bin lengths are checked, and a row
// holds at most MaxRTFRowCells cells.

#include <cstdint>
#include <span>
#include <string>

#include "platform/richtext/RVDocument.h"
#include "platform/richtext/RVStyle.h"
#include "platform/rtl/Stream.h"

namespace plat {

// Why an input was refused.
inline constexpr const char* RTFErrorText = "Файл не является документом RTF или повреждён";

// The reader's work on one input, for tests that bound it.
struct TRTFReadWork {
  std::int64_t Tokens = 0;
  std::int64_t Bytes = 0;
};

// Reads Data into Document (replacing its items, in the memory they held) with Style's
// styles; False, an empty Document and Style unchanged when Data is not a readable RTF
// document.
bool ReadRTF(std::span<const std::uint8_t> Data, TRVDocument& Document, TRVStyle& Style, TRTFReadWork* Work = nullptr);
// The same for a file (False also when it cannot be read) and for the rest of a stream.
bool LoadRTF(const std::string& FileName, TRVDocument& Document, TRVStyle& Style);
bool LoadRTFFromStream(TStream& Stream, TRVDocument& Document, TRVStyle& Style);

}  // namespace plat
