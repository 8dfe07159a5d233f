/*
 * Turns a copied document stream into RTF for the clipboard and brings RTF or a picture back in at
 * the caret. InsertRTF parses into a temporary document, which InsertDocumentAtCaret writes out as
 * a stream for the editor to read. Pictures bypass that document and go straight to InsertPicture.
 */
#include "platform/richtext/RVClipboardFormats.h"

#include <QBuffer>
#include <QImage>

#include "platform/richtext/ByteArrayStream.h"
#include "platform/richtext/RTFReader.h"
#include "platform/richtext/RTFWriter.h"
#include "platform/richtext/RVFWriter.h"
#include "platform/richtext/RichViewEdit.h"

namespace plat {

void AddRTFToMimeData(QMimeData& Data, const QByteArray& RVFStream) {
  const std::string rtf =
      WriteRTFOfRVF(std::span(reinterpret_cast<const std::uint8_t*>(RVFStream.constData()), std::size_t(RVFStream.size())));
  // An empty result leaves the format out, so Data does not announce RTF that has no content.
  if (!rtf.empty()) Data.setData(RTFMimeType, QByteArray(rtf.data(), qsizetype(rtf.size())));
}

bool InsertDocumentAtCaret(TCustomRichViewEdit& Editor, const TRVDocument& Document) {
  // Without style tables the stream's numbers are the sheet's own.
  const std::vector<std::uint8_t> stream = WriteRVF(Document, Editor.Style(), 0);
  TByteArrayStream in(QByteArray(reinterpret_cast<const char*>(stream.data()), qsizetype(stream.size())));
  return Editor.InsertRVFFromStream(in);
}

bool InsertRTF(TCustomRichViewEdit& Editor, const QByteArray& RTF) {
  TRVDocument document;
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(RTF.constData());
  // Parsing against the editor's own sheet is what makes the style numbers valid for
  // InsertDocumentAtCaret. RTF that yields no items counts as failure too.
  if (!ReadRTF(std::span(bytes, std::size_t(RTF.size())), document, Editor.Style()) || document.Items.empty()) return false;
  return InsertDocumentAtCaret(Editor, document);
}

bool InsertClipboardImage(TCustomRichViewEdit& Editor, const QMimeData& Source) {
  const QImage image = qvariant_cast<QImage>(Source.imageData());
  // Without a picture in Source the cast gives a null image.
  if (image.isNull()) return false;
  QByteArray png;
  QBuffer buffer(&png);
  buffer.open(QIODevice::WriteOnly);
  if (!image.save(&buffer, "png")) return false;
  try {
    auto graphic = std::make_shared<const TGraphic>(
        TGraphic::LoadFromBytes(TGraphicFormat::gfPNG, std::vector<std::uint8_t>(png.begin(), png.end()), "clipboard"));
    return Editor.InsertPicture(u"", std::move(graphic), TRVVAlign::rvvaBaseline);
  } catch (const EInvalidGraphic&) {
    return false;
  }
}

}  // namespace plat
