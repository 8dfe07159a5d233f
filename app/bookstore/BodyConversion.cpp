#include "app/bookstore/BodyConversion.h"

#include "app/bookstore/BookStyles.h"
#include "platform/richtext/RVFWriter.h"
#include "platform/richtext/RVViewFiles.h"
#include "platform/text/CodePage.h"

namespace larderix {
namespace {

// The editor's splitting knows LF and CR LF; a lone CR ends a line as well.
std::u16string WithLFLineEnds(const std::u16string& Text) {
  std::u16string lines;
  lines.reserve(Text.size());
  for (std::size_t i = 0; i < Text.size(); ++i) {
    if (Text[i] != u'\r') {
      lines += Text[i];
    } else if (i + 1 == Text.size() || Text[i + 1] != u'\n') {
      lines += u'\n';
    }
  }
  return lines;
}

void Empty(plat::TByteArrayStream& Stream) {
  Stream.SetSize(0);
  Stream.SetPosition(0);
}

// The whole document, never with style tables, whatever the editor's own options.
void SaveBody(plat::TCustomRichViewEdit& Editor, plat::TByteArrayStream& Stream) {
  const plat::TRVFOptions options = Editor.RVFOptions & ~(plat::rvfoSaveTextStyles | plat::rvfoSaveParaStyles);
  plat::SaveRVF(Stream, Editor.Document(), Editor.Style(), options);
}

}  // namespace

void TextToRVFStream(const std::string& Text, plat::TByteArrayStream& Stream, plat::TCustomRichViewEdit& Editor,
                     const plat::TParaInfo& ParaStyle, const plat::TFontInfo& TextStyle) {
  Empty(Stream);
  Editor.Clear();
  const int paraNo = FindOrAddParaStyle(Editor.Style(), ParaStyle);
  const int styleNo = FindOrAddTextStyle(Editor.Style(), TextStyle);
  Editor.AddTextNL(WithLFLineEnds(plat::AnsiToWide(Text)), styleNo, paraNo, paraNo);
  SaveBody(Editor, Stream);
}

bool RTFStreamToRVF(plat::TByteArrayStream& Stream, plat::TCustomRichViewEdit& Editor) {
  Stream.SetPosition(0);
  const bool read = plat::LoadRTFFromStream(Editor, Stream);
  Empty(Stream);
  if (read) SaveBody(Editor, Stream);
  return read;
}

}  // namespace larderix
