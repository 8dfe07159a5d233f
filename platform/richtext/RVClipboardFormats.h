#pragma once
// The clipboard formats an editor offers and takes beside its own document stream:
// RTF (written from the copied stream, read into the editor's sheet) and pictures.

#include <QByteArray>
#include <QMimeData>

#include "platform/richtext/RVDocument.h"

namespace plat {

class TCustomRichViewEdit;

// The Linux clipboard's name of RTF.
inline constexpr const char* RTFMimeType = "text/rtf";

// Adds the RTF of a copied document stream (with its style tables) to Data.
void AddRTFToMimeData(QMimeData& Data, const QByteArray& RVFStream);
// Inserts Document, whose styles are numbers of Editor's sheet, at the caret in one
// undo step; false when nothing could be inserted.
bool InsertDocumentAtCaret(TCustomRichViewEdit& Editor, const TRVDocument& Document);
// Reads RTF into Editor's sheet and inserts it at the caret.
bool InsertRTF(TCustomRichViewEdit& Editor, const QByteArray& RTF);
// Inserts the clipboard's picture as a PNG at the caret.
bool InsertClipboardImage(TCustomRichViewEdit& Editor, const QMimeData& Source);

}  // namespace plat
