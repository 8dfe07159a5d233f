/*
 * Builds a body with floating and in-line pictures, and moves recipe bodies into and out of a book
 * file. BodyBytes turns a body into the bytes an editor saves, WriteFirstRecipeBody stores them in
 * a row, and StoredBodyBytes reads them back unconverted, so tests can compare bodies byte for
 * byte. The last two each open the book themselves from its path.
 */
#include "tests/app/bookwindow/FloatingPictureBody.h"

#include <gtest/gtest.h>

#include "app/bookstore/BodyFields.h"
#include "app/bookstore/BookItemTypes.h"
#include "app/bookstore/BookStreamOptions.h"
#include "platform/richtext/ByteArrayStream.h"
#include "platform/richtext/RichViewEdit.h"
#include "tests/app/bookstore/OpenBook.h"
#include "tests/support/testbook/MakeTestBook.h"

namespace larderix::test {
namespace {

// With the spacing of 4 on each side the tests expect a box of 104 x 80 round the shown 96 x 72.
plat::TRVItem Picture(plat::TRVVAlign Flow, const std::u16string& Name) {
  plat::TRVItem item;
  item.Kind = plat::TRVItemKind::Picture;
  item.Picture.Name = Name;
  item.Picture.Graphic = TestBookPicture(false);  // 32 × 24, shown three times as large
  item.Picture.VAlign = Flow;
  item.Picture.ImageWidth = 96;
  item.Picture.ImageHeight = 72;
  item.Picture.Spacing = 4;
  return item;
}

std::u16string Repeated(const std::u16string& Text, int Times) {
  std::u16string result;
  for (int i = 0; i < Times; ++i) result += Text;
  return result;
}

}  // namespace

const std::u16string FlowingText =
    Repeated(u"Тесто замесить, накрыть полотенцем и оставить в тёплом месте на час. ", 14);

// A number of -1 keeps an item in the paragraph before it, while 0 starts a new one. The tests
// address these items by number, 0 to 6, so their order matters.
plat::TRVDocument FloatingPictureBody() {
  plat::TRVDocument body;
  body.Add(Picture(plat::TRVVAlign::rvvaLeft, u"слева"), 0);
  body.Add(plat::TRVItem::MakeText(0, FlowingText, 0), -1);
  body.Add(Picture(plat::TRVVAlign::rvvaRight, u"справа"), 0);
  body.Add(plat::TRVItem::MakeText(0, FlowingText, 0), -1);
  body.Add(plat::TRVItem::MakeText(0, u"Подавать с ", 0), 0);
  body.Add(Picture(plat::TRVVAlign::rvvaBaseline, u"в строке"), -1);
  body.Add(plat::TRVItem::MakeText(0, u" и сметаной.", 0), -1);
  return body;
}

QByteArray BodyBytes(const plat::TRVDocument& Body) {
  plat::TRVStyle sheet;
  plat::TRichViewEdit editor(sheet);
  editor.RVFOptions = EditorRVFOptions;
  for (const plat::TRVItem& item : Body.Items) editor.AddItem(item, item.NewParagraph ? item.ParaNo : -1);
  plat::TByteArrayStream stream;
  editor.SaveRVFToStream(stream, false);
  return stream.Bytes();
}

std::int32_t WriteFirstRecipeBody(const std::string& Path, const std::string& Field, const plat::TRVDocument& Body) {
  TOpenBook book(Path, "Floating");
  book.Open();
  for (book.Recipes.First(); !book.Recipes.Eof(); book.Recipes.Next()) {
    if (book.Recipes.FieldByName("ItemType")->AsInteger() != biRecipe) continue;
    // The row has to be in edit mode before its field is written, and Post then stores the change.
    book.Recipes.Edit();
    plat::TByteArrayStream source(BodyBytes(Body));
    WriteStreamToField(book.Recipes, Field, source);
    book.Recipes.Post();
    return book.Recipes.FieldByName("ID")->AsInteger();
  }
  ADD_FAILURE() << "the book has no recipe";
  return 0;
}

QByteArray StoredBodyBytes(const std::string& Path, std::int32_t ID, const std::string& Field) {
  TOpenBook book(Path, "Floating");
  book.Open();
  for (book.Recipes.First(); !book.Recipes.Eof(); book.Recipes.Next()) {
    if (book.Recipes.FieldByName("ID")->AsInteger() != ID) continue;
    auto stream = book.Recipes.CreateBlobStream(book.Recipes.FieldByName(Field), plat::TBlobStreamMode::bmRead);
    // The array is sized from the stream first, so the whole field is read in one call.
    QByteArray bytes(stream->Size(), 0);
    stream->ReadBuffer(bytes.data(), std::int32_t(bytes.size()));
    return bytes;
  }
  ADD_FAILURE() << "no row " << ID;
  return {};
}

}  // namespace larderix::test
