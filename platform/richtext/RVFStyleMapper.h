#pragma once
// Puts the style tables of a read stream into a style sheet and turns the style
// numbers of its document into numbers of that sheet. A load replaces the sheet's
// tables with the stored ones; an insert or append merges them (each stored style
// found in the sheet by its look, else added). A number outside the sheet becomes 0
// with rvfoConvUnknownStylesToZero, else the stream is refused and the sheet is left
// as it was.

#include "platform/richtext/RVFOptions.h"
#include "platform/richtext/RVFReader.h"

namespace plat {

enum class TRVFStyleUse { Replace, Merge };

// Damaged when a number has no style (Content is then of no use), else None and
// Content.Document holds numbers of Style.
TRVFError MapRVFStyles(TRVFContent& Content, TRVStyle& Style, TRVFOptions Options,
                       TRVFReaderStyleMode ParaStylesReadMode, TRVFStyleUse Use);

}  // namespace plat
