#pragma once
// Writing a document as HTML: UTF-8 with its meta charset, the title escaped, one
// <style> with a class per text and paragraph style used (named from NamePrefix),
// paragraphs, spans, links, lists, tables with their spans, <hr> and page breaks.
// Pictures are written beside the HTML file as PicturePrefix, a number from 1 and
// their format's extension (JPEG, GIF and PNG byte for byte, bitmaps and icons as
// PNG, metafiles as they are); an existing file is never overwritten, the picture
// takes the next free number.

#include <cstdint>
#include <string>

#include "platform/richtext/RVDocument.h"
#include "platform/richtext/RVStyle.h"

namespace plat {

enum TRVSaveOption : std::uint32_t {
  rvsoImageSizes = 1 << 0,  // pictures get width and height
};
using TRVSaveOptions = std::uint32_t;

// Writes the pictures and then the HTML file beside its old one, renamed over it;
// raises EWriteFileError (naming the file that failed) on failure.
void SaveHTML(const std::string& FileName, const TRVDocument& Document, const TRVStyle& Style, const std::u16string& Title,
              const std::u16string& PicturePrefix, const std::u16string& NamePrefix, TRVSaveOptions Options);

}  // namespace plat
