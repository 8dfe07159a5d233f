#pragma once
// What the reader's tests share: a book window's conversion tools without the window
// (the settings with their defaults as the global Config, a style sheet as a new
// window starts with it, the hidden editor), a whole old book read the way the
// conversion run reads it, and descriptions of what was read.

#include <memory>
#include <string>
#include <vector>

#include "app/bookstore/BookItem.h"
#include "app/bookstore/OldBookFile.h"
#include "platform/richtext/RVStyle.h"
#include "platform/richtext/RichViewEdit.h"
#include "tests/support/TempDir.h"

namespace larderix::test {

// A file of tests/app/bookstore/data/.
std::string OldBookPath(const std::string& Name);
std::string FileBytes(const std::string& Path);

class TConversionDesk {
public:
  TConversionDesk();
  ~TConversionDesk();
  TConversionDesk(const TConversionDesk&) = delete;
  TConversionDesk& operator=(const TConversionDesk&) = delete;

  qdb::test::TempDir ProgramFolder;
  plat::TRVStyle Sheet;
  // Never shown, with the stream options of a book window's hidden editor.
  plat::TRichViewEdit Editor{Sheet};
};

// Bodies kept as the file holds them (version-1 text and version-2 RTF unconverted),
// every call counted: the reader's own work without the editor's.
class TCountingConverter : public TBodyConverter {
public:
  void TextToBody(TBookPart, const std::string& Text, plat::TByteArrayStream& Body) override {
    ++Texts;
    Bytes += std::int64_t(Text.size());
    Body = plat::TByteArrayStream(QByteArray::fromStdString(Text));
  }
  bool RTFToBody(plat::TByteArrayStream& Body) override {
    ++RTFs;
    Bytes += Body.Bytes().size();
    return true;
  }

  int Texts = 0;
  int RTFs = 0;
  std::int64_t Bytes = 0;
};

struct TReadItem {
  // "<type> <ID> <ParentID> <name in UTF-8> <Mark>"
  std::string Summary;
  TBookItem Item;
};

struct TReadBook {
  TOldBookHeader Header;
  std::vector<std::unique_ptr<TReadItem>> Items;
  // How the reading ended: "" after every announced item; the message of the first
  // error otherwise (the header's, a read error, or the missing items' text when the
  // file ended between records).
  std::string Ending;
  // Whether the ending was a read error of the file.
  bool ReadError = false;
  // Whether the file's position reached its end after the last item read.
  bool AtEnd = false;
};

// Reads the header and every item as the conversion run does: before each item, a
// file at its end ends the reading with the missing items' text. Each item is kept as
// read (one TBookItem per item, so that tests can look at all of them).
TReadBook ReadOldBook(plat::TStream& Stream, TBodyConverter& Converter);
TReadBook ReadOldBook(const std::string& FileName, TConversionDesk& Desk);

// A body's document: its paragraphs separated by "¶", each run its text, a run whose
// text style is bold, italic or not black marked "{b i c=RRGGBB}" before it, a picture
// as "{picture <format> <width>x<height>}". "" for an empty body. Fails the test when
// the body is not our document stream or carries style tables.
std::string DescribeBody(plat::TByteArrayStream& Body, const plat::TRVStyle& Sheet);
// The same description of a document, for one a view shows.
std::string DescribeDocument(const plat::TRVDocument& Document, const plat::TRVStyle& Sheet);

// Whether every run and paragraph of the body has the given styles.
bool BodyInStyles(plat::TByteArrayStream& Body, const plat::TRVStyle& Sheet, const plat::TFontInfo& Font,
                  const plat::TParaInfo& Para);

}  // namespace larderix::test
