// Compression of recipe pictures: which kinds of picture become JPEG and which stay,
// the JPEG itself (markers, libjpeg-turbo's tables of quality 85, progressive, close
// to the original), the item's other properties kept, and a book field rewritten or,
// when its body cannot be read, left alone.

#include "app/bookwindow/ImageCompression.h"

#include <gtest/gtest.h>

#include "app/bookstore/OldBookMessages.h"
#include "tests/app/bookwindow/CompressedPictures.h"
#include "tests/app/bookwindow/RecipeRows.h"

namespace larderix::test {
namespace {

using plat::TGraphicFormat;
using plat::TRVItem;

// The same pictures go through an editor that was never shown and one that is on screen, so the
// counts and the resulting document must not depend on visibility.
TEST(ImageCompressionTest, BitmapsAtTheTopLevelBecomeJpegInAHiddenAndAShownEditor) {
  const QImage photo = Photo(640, 480);
  const plat::TRVDocument document = EveryPictureKind(photo);
  ASSERT_EQ(document.ItemCount(), int(std::size(PictureKinds)));
  // A BMP file has a 14-byte file header, and the bit count lies 14 bytes into the info header
  // after it: 14 + 14 = 28.
  ASSERT_EQ(document.Items[1].Picture.Graphic->Bytes()[28], 24);  // a 24-bit BMP
  for (const bool shown : {false, true}) {
    SCOPED_TRACE(shown ? "shown" : "hidden");
    plat::TRVStyle sheet;
    plat::TRichViewEdit editor(sheet);
    if (shown) editor.show();
    // An item that begins a paragraph is added with its ParaNo; one that continues a paragraph is
    // added with -1, which keeps the paragraph breaks of the source document.
    for (const TRVItem& item : document.Items) editor.AddItem(item, item.NewParagraph ? item.ParaNo : -1);
    editor.Format();
    // Taken by value after Format and before compression, so the comparison below starts from what
    // this editor really held.
    const plat::TRVDocument before = editor.Document();
    const TImageCompression result = CompressEditorImages(editor);
    EXPECT_EQ(result.Converted, 2);
    EXPECT_EQ(result.Skipped, 2);
    ExpectCompressedLikeThePart(before, editor.Document(), photo);
  }
}

TEST(ImageCompressionTest, TransparentPartsOfABitmapBecomeWhite) {
  plat::TRVStyle sheet;
  plat::TRichViewEdit editor(sheet);
  const auto bmp = Graphic(TGraphicFormat::gfBitmap, HalfTransparentBmp(32, 16), 32, 16);
  ASSERT_TRUE(bmp->Image().hasAlphaChannel());
  editor.AddItem(PictureItem(bmp), 0);
  editor.Format();
  EXPECT_EQ(CompressEditorImages(editor).Converted, 1);
  const TDecodedJpeg decoded = DecodeJpeg(editor.GetPictureInfo(0).Graphic->Bytes());
  ASSERT_TRUE(decoded.Read);
  // The two points lie 16 pixels apart in the 32-pixel row, one in the opaque part and one in the
  // transparent part. JPEG is lossy, so the checks allow a range and not exact colours.
  const QColor opaque = decoded.Image.pixelColor(8, 8), transparent = decoded.Image.pixelColor(24, 8);
  EXPECT_GE(opaque.red(), 230);
  EXPECT_LE(std::max(opaque.green(), opaque.blue()), 30);
  EXPECT_GE(std::min({transparent.red(), transparent.green(), transparent.blue()}), 245);
}

class ImageCompressionBookTest : public RecipeRowsTest {};

TEST_F(ImageCompressionBookTest, FieldsAreRewrittenAndAnUnreadableOneIsLeftAlone) {
  const QImage photo = Photo(640, 480);
  const plat::TRVDocument pictures = EveryPictureKind(photo);
  plat::TRVDocument jpegOnly;
  jpegOnly.Add(pictures.Items[6], 0);
  const QByteArray damaged("-8 1 0 not a document", 21);
  AddRow(biRecipe, u"Пирог", 0, {{"Descr", pictures}, {"Cook", jpegOnly}}, {{"Struct", damaged}});
  Recipes().First();
  const QByteArray cookBefore = FieldBytes("Cook");

  // One Edit and Post span all four fields. The exception from "Struct" is caught inside that
  // span, so the row stays in edit and the other fields are still stored.
  Recipes().Edit();
  TImageCompression total = CompressFieldImages(Recipes(), "Descr", Hidden);
  try {
    // When the call throws, the addition never happens, and total keeps the counts from "Descr".
    total += CompressFieldImages(Recipes(), "Struct", Hidden);
    ADD_FAILURE() << "a damaged body was rewritten";
  } catch (const plat::Exception& error) {
    EXPECT_EQ(error.Message(), OldBookReadErrorText);
  }
  total += CompressFieldImages(Recipes(), "Cook", Hidden);
  total += CompressFieldImages(Recipes(), "Comment", Hidden);
  Recipes().Post();
  // The same document gives 2 and 2 in the editor test above, so the JPEG in "Cook" and the empty
  // "Comment" add nothing to either count.
  EXPECT_EQ(total.Converted, 2);
  EXPECT_EQ(total.Skipped, 2);

  // The old book is released before the new one is made; with the assignment alone, the second
  // object would be constructed while the first still existed. Reading through a new object checks
  // the file and not values kept in memory.
  Book.reset();
  Book = std::make_unique<TOpenBook>(Path);
  Book->Open();
  Recipes().First();
  EXPECT_EQ(FieldBytes("Struct"), damaged);
  EXPECT_EQ(FieldBytes("Cook"), cookBefore);  // a document without bitmaps is written as it was
  ASSERT_TRUE(LoadFieldToEditor(Recipes(), "Comment", Hidden));  // an empty document, written all the same
  EXPECT_EQ(Hidden.ItemCount(), 0);
  ASSERT_TRUE(LoadFieldToEditor(Recipes(), "Descr", Hidden));
  ExpectCompressedLikeThePart(pictures, Hidden.Document(), photo);
}

}  // namespace
}  // namespace larderix::test
