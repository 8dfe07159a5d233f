#include "app/bookstore/BodyConversion.h"

#include "app/bookstore/BookStyles.h"
#include "platform/richtext/RTFReader.h"
#include "platform/richtext/RVFWriter.h"
#include "platform/text/CodePage.h"

namespace larderix {
namespace {

// A paragraph per line of Text, each line taken once: CR LF, LF and a lone CR each end
// a line (the editor's own splitting knows only the first two), and an empty line,
// the one after a final line end too, is a paragraph as well.
void AddLines(plat::TRVDocument& Document, const std::u16string& Text, int StyleNo, int ParaNo) {
  const auto addLine = [&](std::size_t Start, std::size_t Length) {
    Document.Add(plat::TRVItem::MakeText(StyleNo, Text.substr(Start, Length), 0), ParaNo);
  };
  std::size_t start = 0;
  for (std::size_t i = 0; i < Text.size(); ++i) {
    if (Text[i] != u'\r' && Text[i] != u'\n') continue;
    addLine(start, i - start);
    if (Text[i] == u'\r' && i + 1 < Text.size() && Text[i + 1] == u'\n') ++i;
    start = i + 1;
  }
  addLine(start, std::u16string::npos);
}

void Empty(plat::TByteArrayStream& Stream) {
  Stream.SetSize(0);
  Stream.SetPosition(0);
}

// The whole of Document, never with style tables, whatever the editor's own options.
void SaveBody(const plat::TRVDocument& Document, plat::TCustomRichViewEdit& Editor, plat::TByteArrayStream& Stream) {
  const plat::TRVFOptions options = Editor.RVFOptions & ~(plat::rvfoSaveTextStyles | plat::rvfoSaveParaStyles);
  plat::SaveRVF(Stream, Document, Editor.Style(), options);
}

}  // namespace

void TextToRVFStream(const std::string& Text, plat::TByteArrayStream& Stream, plat::TCustomRichViewEdit& Editor,
                     const plat::TParaInfo& ParaStyle, const plat::TFontInfo& TextStyle, plat::TRVDocument& Document) {
  Empty(Stream);
  Editor.Clear();
  const int paraNo = FindOrAddParaStyle(Editor.Style(), ParaStyle);
  const int styleNo = FindOrAddTextStyle(Editor.Style(), TextStyle);
  Document.Clear();
  AddLines(Document, plat::AnsiToWide(Text), styleNo, paraNo);
  SaveBody(Document, Editor, Stream);
}

void TextToRVFStream(const std::string& Text, plat::TByteArrayStream& Stream, plat::TCustomRichViewEdit& Editor,
                     const plat::TParaInfo& ParaStyle, const plat::TFontInfo& TextStyle) {
  plat::TRVDocument document;
  TextToRVFStream(Text, Stream, Editor, ParaStyle, TextStyle, document);
}

bool RTFStreamToRVF(plat::TByteArrayStream& Stream, plat::TCustomRichViewEdit& Editor, plat::TRVDocument& Document) {
  Editor.Clear();
  const QByteArray& rtf = Stream.Bytes();
  const bool read = plat::ReadRTF(
      std::span(reinterpret_cast<const std::uint8_t*>(rtf.constData()), std::size_t(rtf.size())), Document,
      Editor.Style());
  Empty(Stream);
  if (read) SaveBody(Document, Editor, Stream);
  return read;
}

}  // namespace larderix
