#pragma once
// TRvHtmlImporter: pasted HTML into a document whose styles are found or added in a
// sheet. Qt's HTML reader parses it; only the importer supplies pictures, through
// OnImageRequired2, asked once per <img> in document order with its src as written
// and its stated size (0 when missing, a percentage or not a number). The sizes handed
// to the request are at most MaxRequestedPictureSize, since a request may make a
// placeholder of that size; the picture is still shown at the stated size.

#include <functional>
#include <memory>
#include <string>

#include <QByteArray>

#include "platform/richtext/RVDocument.h"
#include "platform/richtext/RVStyle.h"

namespace plat {

class TCustomRichViewEdit;

constexpr int MaxRequestedPictureSize = 4096;

// The Linux clipboard's name of HTML.
inline constexpr const char* HTMLMimeType = "text/html";

class TRvHtmlImporter {
public:
  // The <base href> of the last import; empty without one.
  std::u16string BasePath;
  std::function<void(TRvHtmlImporter& Sender, const std::u16string& Source, int Width, int Height,
                     std::shared_ptr<const TGraphic>& Picture)>
      OnImageRequired2;

  // Reads Html (bytes as the clipboard holds them) into Document.
  void Import(const QByteArray& Html, TRVDocument& Document, TRVStyle& Style);
};

// The ready-made HTML paste: the clipboard's HTML imported with Editor's sheet and
// inserted at the caret, replacing the selection, as one undo step. False when the
// clipboard holds no HTML or it gave nothing.
bool PasteHTML(TCustomRichViewEdit& Editor, TRvHtmlImporter& Importer);

}  // namespace plat
