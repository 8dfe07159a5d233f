/*
 * Feeds any bytes to the RTF reader and aborts when a rule is broken: the work has to stay within
 * bounds set by the input size, and a refused input must leave no items. What was read is then
 * written as RTF and as the document stream, and both have to read back to the same text;
 * formatting is not compared.
 */
#include "tests/platform/richtext/RTFFuzzTarget.h"

#include <cstdio>
#include <cstdlib>
#include <span>

#include "platform/richtext/RTFReader.h"
#include "platform/richtext/RTFWriter.h"
#include "platform/richtext/RVFReader.h"
#include "platform/richtext/RVFWriter.h"

namespace plat {
namespace {

void Require(bool Condition, const char* What) {
  if (Condition) return;
  std::fprintf(stderr, "RTF fuzz target: %s\n", What);
  // Aborting, unlike an assert, also works in builds with NDEBUG.
  std::abort();
}

// Every text of the document and its cells, in order.
std::u16string AllText(const TRVDocument& Document) {
  std::u16string text;
  for (const TRVItem& item : Document.Items) {
    text += item.Text;
    if (item.Kind == TRVItemKind::Table)
      for (int r = 0; r < item.Table->RowCount(); ++r)
        for (int c = 0; c < item.Table->ColCount(); ++c) text += AllText(item.Table->Cell(r, c).Document);
  }
  return text;
}

// What was read is written as RTF and as our stream, and both read back to the same text.
void WriteAndReadBack(const TRVDocument& Document, const TRVStyle& Sheet) {
  const std::string rtf = WriteRTF(Document, Sheet);
  // Reading adds styles to the sheet it is given, so the RTF is read into a copy.
  TRVStyle again = Sheet;
  TRVDocument fromRTF;
  Require(ReadRTF(std::span(reinterpret_cast<const std::uint8_t*>(rtf.data()), rtf.size()), fromRTF, again),
          "written RTF does not read");
  Require(AllText(fromRTF) == AllText(Document), "written RTF reads back to another text");
  TRVFContent fromStream;
  Require(ReadRVF(WriteRVF(Document, Sheet, rvfoSaveTextStyles | rvfoSaveParaStyles), false, fromStream) == TRVFError::None,
          "the document stream of what was read does not load");
  Require(AllText(fromStream.Document) == AllText(Document), "the document stream reads back to another text");
}

}  // namespace
}  // namespace plat

int RTFFuzzTestOneInput(const std::uint8_t* Data, std::size_t Size) {
  using namespace plat;
  TRVStyle sheet;
  TRVDocument document;
  TRTFReadWork work;
  // The sheet is fresh for each input, so no run depends on the one before.
  const bool read = ReadRTF(std::span(Data, Size), document, sheet, &work);
  Require(work.Tokens <= std::int64_t(Size) + 1, "more tokens than input bytes");
  Require(work.Bytes <= std::int64_t(Size), "bytes visited past the input");
  Require(read || document.ItemCount() == 0, "a refused input left items");
  if (read) WriteAndReadBack(document, sheet);
  return 0;
}
