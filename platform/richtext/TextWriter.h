#pragma once
// Writing a document as plain text: UTF-8 with LF line ends, a paragraph per line (not
// wrapped), line separators as line ends, tabs kept, list markers as "• " or the number
// and ". ", a table row per line with tabs between its cells, pictures left out and a
// horizontal line as LineWidth characters "-".

#include <string>

#include "platform/richtext/RVDocument.h"
#include "platform/richtext/RVStyle.h"

namespace plat {

std::string WriteText(const TRVDocument& Document, const TRVStyle& Style, int LineWidth);
// Writes beside FileName and renames over it; raises EWriteFileError on failure.
void SaveText(const std::string& FileName, const TRVDocument& Document, const TRVStyle& Style, int LineWidth);

}  // namespace plat
