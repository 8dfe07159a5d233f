#pragma once
// Writing a document as RTF: Windows-1251 text with \'hh and \uN for the rest, text and
// paragraph styles as direct formatting, links as HYPERLINK fields, pictures as PNG or
// JPEG (metafiles as they are) with their display size, tables with merged cells, lists
// through the list table with \pntext for older readers, page breaks as \pagebb and a
// horizontal line as an empty paragraph with a bottom border.

#include <cstdint>
#include <span>
#include <string>

#include "platform/richtext/RVDocument.h"
#include "platform/richtext/RVStyle.h"
#include "platform/rtl/Stream.h"

namespace plat {

std::string WriteRTF(const TRVDocument& Document, const TRVStyle& Style);
// The RTF of a document stream that carries its style tables (a copied selection);
// empty when the stream is refused.
std::string WriteRTFOfRVF(std::span<const std::uint8_t> Stream);
void SaveRTFToStream(TStream& Stream, const TRVDocument& Document, const TRVStyle& Style);
// Writes beside FileName and renames over it; raises EWriteFileError on failure.
void SaveRTF(const std::string& FileName, const TRVDocument& Document, const TRVStyle& Style);

}  // namespace plat
