#pragma once
// The golden document: every kind of item the document stream holds, with the sheet
// it refers to, and the printed dump that tests compare.

#include <string>

#include "platform/richtext/RVDocument.h"
#include "platform/richtext/RVStyle.h"

namespace plat::test {

// The reset sheet with a bullet list style and a two-level numbered one.
TRVStyle GoldenStyle();
TRVDocument GoldenDocument();

// A text "core" in Depth tables nested in each other's first cell, each Size x Size.
TRVDocument NestedTables(int Depth, int Size);

// Every item with its paragraph and all its data, one line each; table cells
// indented under their table; non-ASCII characters as U+XXXX.
std::string DumpDocument(const TRVDocument& Document);
std::string DumpStyle(const TRVStyle& Style);

}  // namespace plat::test
