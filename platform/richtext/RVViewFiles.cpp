/*
 * Moves documents between a view and RTF, HTML or text. Loading reads into a separate TRVDocument
 * and then moves its items into the emptied view; saving hands the view's document and style sheet
 * to a writer. Only a selection saved as RTF takes a detour, through RVF bytes in memory.
 */
#include "platform/richtext/RVViewFiles.h"

#include "platform/richtext/ByteArrayStream.h"
#include "platform/richtext/RTFReader.h"
#include "platform/richtext/RTFWriter.h"
#include "platform/richtext/RVFileWriting.h"
#include "platform/richtext/RichView.h"
#include "platform/richtext/TextWriter.h"

namespace plat {
namespace {

void Show(TCustomRichView& View, TRVDocument& Document) {
  View.Clear();
  for (TRVItem& item : Document.Items) {
    // An item that does not start a paragraph is added with -1, so it joins the one before it. The
    // number is taken out first because the next statement moves the item away.
    const int paraNo = item.NewParagraph ? item.ParaNo : -1;
    View.AddItem(std::move(item), paraNo);
  }
}

std::string ViewRTF(TCustomRichView& View, bool SelectionOnly) {
  if (!SelectionOnly) return WriteRTF(View.Document(), View.Style());
  // The selection with the styles it uses, as a copy to the clipboard takes it.
  const TRVFOptions saved = View.RVFOptions;
  // WriteRTFOfRVF gets nothing but the bytes, so the styles must travel in them whatever the
  // view's options say; those options are put back once the stream is written.
  View.RVFOptions |= rvfoSaveTextStyles | rvfoSaveParaStyles;
  TByteArrayStream stream;
  View.SaveRVFToStream(stream, true);
  View.RVFOptions = saved;
  const QByteArray& bytes = stream.Bytes();
  return WriteRTFOfRVF(std::span(reinterpret_cast<const std::uint8_t*>(bytes.constData()), std::size_t(bytes.size())));
}

}  // namespace

bool LoadRTF(TCustomRichView& View, const std::string& FileName) {
  TRVDocument document;
  const bool read = LoadRTF(FileName, document, View.Style());
  Show(View, document);
  return read;
}

bool LoadRTFFromStream(TCustomRichView& View, TStream& Stream) {
  TRVDocument document;
  const bool read = LoadRTFFromStream(Stream, document, View.Style());
  Show(View, document);
  return read;
}

void SaveRTF(TCustomRichView& View, const std::string& FileName, bool SelectionOnly) {
  const std::string rtf = ViewRTF(View, SelectionOnly);
  WriteDocumentFile(FileName, std::span(reinterpret_cast<const std::uint8_t*>(rtf.data()), rtf.size()));
}

void SaveRTFToStream(TCustomRichView& View, TStream& Stream, bool SelectionOnly) {
  const std::string rtf = ViewRTF(View, SelectionOnly);
  Stream.WriteBuffer(rtf.data(), std::int32_t(rtf.size()));
}

void SaveHTML(TCustomRichView& View, const std::string& FileName, const std::u16string& Title,
              const std::u16string& PicturePrefix, const std::u16string& NamePrefix, TRVSaveOptions Options) {
  SaveHTML(FileName, View.Document(), View.Style(), Title, PicturePrefix, NamePrefix, Options);
}

void SaveText(TCustomRichView& View, const std::string& FileName, int LineWidth) {
  SaveText(FileName, View.Document(), View.Style(), LineWidth);
}

}  // namespace plat
