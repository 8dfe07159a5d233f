/*
 * Reads an old book for the tests and turns the result into short strings that they can compare.
 * The desk puts up the global Config, which the file overload of ReadOldBook needs for its
 * converter; that overload then hands the opened stream to the other one, whose loop does the
 * reading. Bodies are parsed by ReadBody and matched against a style sheet that the caller passes
 * in, because items carry only indexes into its text and paragraph styles.
 */
#include "tests/app/bookstore/OldBookReading.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <span>

#include "app/bookstore/BookStreamOptions.h"
#include "app/bookstore/BookStyleSheet.h"
#include "app/bookstore/EditorBodyConverter.h"
#include "app/bookstore/OldBookMessages.h"
#include "app/settings/Config.h"
#include "platform/richtext/RVFReader.h"
#include "platform/rtl/Format.h"
#include "platform/text/CodePage.h"

namespace larderix::test {
namespace {

std::string Utf8(const std::u16string& Text) { return QString::fromStdU16String(Text).toStdString(); }

plat::TRVFContent ReadBody(plat::TByteArrayStream& Body) {
  plat::TRVFContent content;
  const QByteArray& bytes = Body.Bytes();
  const auto error = plat::ReadRVF(
      std::span(reinterpret_cast<const std::uint8_t*>(bytes.constData()), std::size_t(bytes.size())), false, content);
  // A mismatch is recorded as a test failure without stopping, so callers still get whatever
  // content was parsed.
  EXPECT_EQ(error, plat::TRVFError::None);
  EXPECT_FALSE(content.HasTextStyles);
  EXPECT_FALSE(content.HasParaStyles);
  return content;
}

// Each mark adds its own leading space and the first one is cut at the end: bold and italic give "
// b i", then "{b i}". Plain black text gives "".
std::string Marks(const plat::TFontInfo& Font) {
  std::string marks;
  if (Font.Style & plat::fsBold) marks += " b";
  if (Font.Style & plat::fsItalic) marks += " i";
  if (Font.Color != plat::clBlack) {
    // The low byte is red, so a stored 0x0000FF prints as c=FF0000.
    const unsigned rgb = unsigned(Font.Color);  // BGR as stored
    marks += plat::Format(" c=%.2X%.2X%.2X", {rgb & 0xFF, (rgb >> 8) & 0xFF, (rgb >> 16) & 0xFF});
  }
  return marks.empty() ? "" : "{" + marks.substr(1) + "}";
}

const char* FormatName(plat::TGraphicFormat Format) {
  // Indexed by the enum's numeric value, so the names must stay in its order.
  static const char* const kNames[] = {"BMP", "JPEG", "GIF", "PNG", "ICO", "EMF", "WMF"};
  return kNames[int(Format)];
}

}  // namespace

std::string OldBookPath(const std::string& Name) { return std::string(QDB_TESTS_DIR "/app/bookstore/data/") + Name; }

std::string FileBytes(const std::string& Path) {
  std::ifstream in(Path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TConversionDesk::TConversionDesk() {
  Config = std::make_unique<TConfig>(ProgramFolder.File("larderix"));
  Config->CreateDefConfig();
  // A new book window's sheet and its hidden editor's stream options.
  ResetBookStyleSheet(Sheet);
  Editor.RVFOptions = HiddenEditorRVFOptions;
}

// Releases the settings while ProgramFolder still exists, since members are destroyed after this
// body.
TConversionDesk::~TConversionDesk() { Config.reset(); }

TReadBook ReadOldBook(plat::TStream& Stream, TBodyConverter& Converter) {
  TReadBook book;
  try {
    book.Header = ReadOldBookHeader(Stream);
    for (int i = 0; i < book.Header.Count; ++i) {
      // With 5 items announced and the data ending after 3, this stops at i = 3 with three items
      // kept.
      if (Stream.Position() >= Stream.Size()) {
        book.Ending = ItemsMissingText(book.Header.Count, i);
        break;
      }
      auto read = std::make_unique<TReadItem>();
      read->Item.LoadFromStream(Stream, book.Header.Version, Converter);
      const TBookItem& item = read->Item;
      read->Summary = plat::Format("%d %d %d %s %d", {int(item.ItemType), item.ID, item.ParentID,
                                                      Utf8(plat::AnsiToWide(item.Name)), int(item.Mark)});
      // Reached only once an item has loaded whole, so a failing item is left out while those
      // before it stay.
      book.Items.push_back(std::move(read));
    }
  } catch (const plat::EReadError& error) {
    book.Ending = error.Message();
    book.ReadError = true;
  } catch (const plat::Exception& error) {
    book.Ending = error.Message();
  }
  // Worked out after a failure too. Bytes left over after the last announced item give an empty
  // Ending with AtEnd false.
  book.AtEnd = Stream.Position() == Stream.Size();
  return book;
}

TReadBook ReadOldBook(const std::string& FileName, TConversionDesk& Desk) {
  auto file = OpenOldBookFile(FileName);
  TEditorBodyConverter converter(Desk.Editor, *Config);
  return ReadOldBook(*file, converter);
}

std::string DescribeBody(plat::TByteArrayStream& Body, const plat::TRVStyle& Sheet) {
  if (Body.Bytes().isEmpty()) return "";
  return DescribeDocument(ReadBody(Body).Document, Sheet);
}

std::string DescribeDocument(const plat::TRVDocument& Document, const plat::TRVStyle& Sheet) {
  std::string text;
  bool first = true;
  for (const plat::TRVItem& item : Document.Items) {
    // Items starting paragraphs "a" and "b", then "c" continuing the second, give "a¶bc".
    if (item.NewParagraph && !first) text += "¶";
    first = false;
    if (item.Kind == plat::TRVItemKind::Text) {
      text += Marks(Sheet.TextStyles[item.StyleNo]) + Utf8(item.Text);
    } else if (item.Kind == plat::TRVItemKind::Picture) {
      const plat::TGraphic& picture = *item.Picture.Graphic;
      text += plat::Format("{picture %s %dx%d}", {FormatName(picture.Format()), picture.Width(), picture.Height()});
    } else {
      text += "{item}";
    }
  }
  return text;
}

bool BodyInStyles(plat::TByteArrayStream& Body, const plat::TRVStyle& Sheet, const plat::TFontInfo& Font,
                  const plat::TParaInfo& Para) {
  const plat::TRVFContent content = ReadBody(Body);
  for (const plat::TRVItem& item : content.Document.Items) {
    if (!Sheet.ParaStyles[item.ParaNo].IsEqual(Para)) return false;
    // A picture or other non-text item makes the answer false even when its paragraph style
    // matches; a document without items gives true.
    if (item.Kind != plat::TRVItemKind::Text || !Sheet.TextStyles[item.StyleNo].IsEqual(Font)) return false;
  }
  return true;
}

}  // namespace larderix::test
