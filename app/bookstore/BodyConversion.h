#pragma once
// Bodies of old books made into the book's own document streams, through a hidden
// editor that shares the book's style sheet and is never laid out. The streams carry
// no style tables: their style numbers refer to the editor's sheet, which the book
// stores once.

#include <string>

#include "platform/richtext/ByteArrayStream.h"
#include "platform/richtext/RVDocument.h"
#include "platform/richtext/RichViewEdit.h"

namespace larderix {

// Empties Stream and Editor, makes Text (ANSI) the paragraphs of Document in TextStyle
// and ParaStyle (found or added in the editor's sheet), and saves the document into
// Stream. CR LF, LF and CR each end a line; every line, an empty one too, is a
// paragraph. The document is built beside the editor, as an RTF body is read, and
// its memory serves again for the next body.
void TextToRVFStream(const std::string& Text, plat::TByteArrayStream& Stream, plat::TCustomRichViewEdit& Editor,
                     const plat::TParaInfo& ParaStyle, const plat::TFontInfo& TextStyle, plat::TRVDocument& Document);
// The same in a document of its own.
void TextToRVFStream(const std::string& Text, plat::TByteArrayStream& Stream, plat::TCustomRichViewEdit& Editor,
                     const plat::TParaInfo& ParaStyle, const plat::TFontInfo& TextStyle);

// Reads the whole of Stream as RTF (its styles found or added in the editor's sheet)
// into Document and replaces Stream's content by it, saved straight from the reading:
// a copy into the editor would cost a move of every item. Document's memory serves
// again for the next body. Editor is left empty. False, with Stream, Document and
// Editor empty and the sheet unchanged, when the RTF reader refuses the bytes.
bool RTFStreamToRVF(plat::TByteArrayStream& Stream, plat::TCustomRichViewEdit& Editor, plat::TRVDocument& Document);

}  // namespace larderix
