#pragma once
// A book file with rows written straight into "Recipes", for the book window's
// routines: each row's name, type, rating and bodies, the bodies written from
// documents through the hidden editor or as raw bytes.

#include <map>
#include <string>

#include <QByteArray>

#include "app/bookstore/BodyFields.h"
#include "app/bookstore/BookDatabase.h"
#include "app/bookstore/BookItemTypes.h"
#include "app/bookstore/BookStreamOptions.h"
#include "app/bookstore/BookStyleSheet.h"
#include "platform/richtext/ByteArrayStream.h"
#include "platform/richtext/RichViewEdit.h"
#include "tests/app/bookstore/OpenBook.h"

namespace larderix::test {

class RecipeRowsTest : public BookFileTest {
protected:
  void SetUp() override {
    BookFileTest::SetUp();
    ASSERT_TRUE(CreateBookDatabase(Path));
    Book = std::make_unique<TOpenBook>(Path);
    Book->Open();
    ResetBookStyleSheet(Sheet);
    Hidden.RVFOptions = HiddenEditorRVFOptions;
  }
  void TearDown() override {
    Book.reset();
    BookFileTest::TearDown();
  }

  qdb::TQDBTable& Recipes() { return Book->Recipes; }

  // Appends a row; its bodies are the documents given or bytes as they stand, the
  // other fields stay empty.
  void AddRow(TBookItemTypes Type, const std::u16string& Name, int Mark,
              const std::map<std::string, plat::TRVDocument>& Bodies = {},
              const std::map<std::string, QByteArray>& RawBodies = {}) {
    Recipes().Insert();
    Recipes().FieldByName("ItemType")->SetAsInteger(Type);
    Recipes().FieldByName("Mark")->SetAsInteger(Mark);
    Recipes().FieldByName("Name")->SetAsWideString(Name);
    for (const auto& [field, document] : Bodies) {
      ShowInHidden(document);
      SaveEditorToField(Hidden, Recipes(), field);
    }
    for (const auto& [field, bytes] : RawBodies) {
      plat::TByteArrayStream source(bytes);
      WriteStreamToField(Recipes(), field, source);
    }
    Recipes().Post();
  }

  QByteArray FieldBytes(const std::string& FieldName) {
    auto field = Recipes().CreateBlobStream(Recipes().FieldByName(FieldName), plat::TBlobStreamMode::bmRead);
    QByteArray bytes(field->Size(), 0);
    field->ReadBuffer(bytes.data(), std::int32_t(bytes.size()));
    return bytes;
  }

  void ShowInHidden(const plat::TRVDocument& Document) {
    Hidden.Clear();
    for (const plat::TRVItem& item : Document.Items) Hidden.AddItem(item, item.NewParagraph ? item.ParaNo : -1);
    Hidden.Format();
  }

  std::unique_ptr<TOpenBook> Book;
  plat::TRVStyle Sheet;
  plat::TRichViewEdit Hidden{Sheet};
};

// A document of one paragraph per text, in style 0.
inline plat::TRVDocument Paragraphs(std::initializer_list<std::u16string> Texts) {
  plat::TRVDocument document;
  for (const std::u16string& text : Texts) document.Add(plat::TRVItem::MakeText(0, text, 0), 0);
  return document;
}

}  // namespace larderix::test
