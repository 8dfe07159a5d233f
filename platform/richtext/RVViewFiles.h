#pragma once
// RTF, HTML and text files of a view: what a window loads into its views and editors
// and exports from them, over the readers and writers of the documents.

#include <string>

#include "platform/richtext/HTMLWriter.h"
#include "platform/rtl/Stream.h"

namespace plat {

class TCustomRichView;

// Replaces View's items by the RTF's (styles found or added in its sheet); False, an
// empty view and the sheet unchanged when the RTF is refused. Format shows them.
bool LoadRTF(TCustomRichView& View, const std::string& FileName);
bool LoadRTFFromStream(TCustomRichView& View, TStream& Stream);

// The whole document, or only the selection when SelectionOnly is set.
void SaveRTF(TCustomRichView& View, const std::string& FileName, bool SelectionOnly);
void SaveRTFToStream(TCustomRichView& View, TStream& Stream, bool SelectionOnly);
void SaveHTML(TCustomRichView& View, const std::string& FileName, const std::u16string& Title,
              const std::u16string& PicturePrefix, const std::u16string& NamePrefix, TRVSaveOptions Options);
void SaveText(TCustomRichView& View, const std::string& FileName, int LineWidth);

}  // namespace plat
