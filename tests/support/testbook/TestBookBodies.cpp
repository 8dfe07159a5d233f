/*
 * Makes each body in one reused editor: clear it, add items, save it to bytes. Text comes from a
 * seeded generator, and the runs and paragraphs take styles from cycles that run on from body to
 * body. The same options therefore give the same text only if the bodies are requested in the same
 * order and the same number of random draws is made. The constructor must come first, since it
 * puts the styles into the sheet and keeps their indexes.
 */
#include "tests/support/testbook/TestBookBodies.h"

#include <QBuffer>
#include <QImage>

#include "app/bookstore/BookStreamOptions.h"
#include "app/bookstore/BookStyles.h"
#include "platform/richtext/ByteArrayStream.h"

namespace larderix::test {
namespace {

// Cyrillic letters only, each 2 bytes in UTF-8; AddText counts bytes on that basis.
const char16_t* const kWords[] = {u"мука",  u"сахар",    u"масло",   u"яйца",     u"молоко",  u"соль",
                                  u"лук",   u"чеснок",   u"морковь", u"говядина", u"мёд",     u"сливки",
                                  u"рис",   u"варить",   u"жарить",  u"смешать",  u"добавить", u"нарезать",
                                  u"минут", u"до",       u"готовности", u"на",     u"медленном", u"огне"};

}  // namespace

std::shared_ptr<const plat::TGraphic> TestBookPicture(bool Bitmap) {
  const int width = Bitmap ? 640 : 32, height = Bitmap ? 480 : 24;
  QImage image(width, height, Bitmap ? QImage::Format_RGB888 : QImage::Format_RGB32);
  // The gradient sets even columns only, so this colour remains in the odd columns of the bitmap
  // and fills the whole PNG.
  image.fill(QColor(0x30, 0x90, 0x50));
  // A gradient, so that a photo's encoder has detail to keep.
  for (int y = 0; Bitmap && y < height; ++y)
    for (int x = 0; x < width; x += 2) image.setPixel(x, y, qRgb(x * 255 / width, y * 255 / height, (x + y) % 256));
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, Bitmap ? "BMP" : "PNG");
  return std::make_shared<plat::TGraphic>(Bitmap ? plat::TGraphicFormat::gfBitmap : plat::TGraphicFormat::gfPNG,
                                          std::vector<std::uint8_t>(bytes.begin(), bytes.end()), width, height);
}

// Options is held by reference, so it must outlive this object.
TTestBookBodies::TTestBookBodies(const TTestBookOptions& Options, plat::TRVStyle& Sheet)
    : FOptions(Options), FEditor(Sheet), FRandom(Options.Seed) {
  FEditor.RVFOptions = EditorRVFOptions;
  FTextStyles.push_back(0);
  // Style 1 is size 10, colour 0x101010, bold; style 2 is size 11, 0x202020, italic; style 3 is
  // size 12, 0x303030, plain. The three cycles meet after 30 steps, so style 31 asks for the same
  // look as style 1.
  for (int i = 1; i < Options.TextStyles; ++i) {
    plat::TFontInfo font = Sheet.TextStyles[0];
    font.Size = 9 + i % 6;
    font.Color = 0x101010 * (i % 15);
    font.Style = i % 3 == 1 ? plat::fsBold : i % 3 == 2 ? plat::fsItalic : 0;
    FTextStyles.push_back(FindOrAddTextStyle(Sheet, font));
  }
  FParaStyles.push_back(0);
  // Each style is set further in than the one before: style 1 has indent 8 and space 2, style 3
  // has 24 and 6.
  for (int i = 1; i < Options.ParaStyles; ++i) {
    plat::TParaInfo para = Sheet.ParaStyles[0];
    para.LeftIndent = 8 * i;
    para.SpaceBefore = 2 * i;
    FParaStyles.push_back(FindOrAddParaStyle(Sheet, para));
  }
  // Kept out of FTextStyles, so the cycling runs of plain text don't pick it up.
  plat::TFontInfo link = Sheet.TextStyles[0];
  link.Jump = true;
  link.Color = 0xFF0000;
  link.Style = plat::fsUnderline;
  FLinkStyle = FindOrAddTextStyle(Sheet, link);
}

// With 100 and 300 the spread is 200, so a draw of 0 to 200 gives 100 to 300. A maximum of 0, or
// one not above the minimum, makes no draw, which also shifts the words that follow in the random
// sequence.
int TTestBookBodies::NextSize() {
  if (FOptions.MaxBodyBytes <= 0) return 0;
  const int spread = std::max(0, FOptions.MaxBodyBytes - FOptions.MinBodyBytes);
  return FOptions.MinBodyBytes + (spread > 0 ? int(FRandom() % unsigned(spread + 1)) : 0);
}

void TTestBookBodies::AddText(int Bytes) {
  int written = 0;
  do {
    std::u16string line;
    int lineBytes = 0;
    // The test for an empty line forces one word even when Bytes is 0, which gives the body of one
    // short line.
    while (lineBytes < std::min(Bytes, 160) || line.empty()) {
      const std::u16string word = kWords[FRandom() % std::size(kWords)];
      line += (line.empty() ? u"" : u" ") + word;
      // Two bytes a letter and one for the space or line end: "мука" counts 9 and "сахар" 11.
      lineBytes += int(word.size()) * 2 + 1;
    }
    // The counters outlive Clear, so a body goes on where the last one stopped. With 3 text styles
    // the paragraphs' runs take 0 and 1, then 2 and 0, then 1 and 2.
    const int para = FParaStyles[FNextPara++ % FParaStyles.size()];
    // Halving gives every paragraph two runs, even if the cut falls inside a word. The second run
    // is added with -1 and false so that it continues the paragraph.
    const std::size_t half = line.size() / 2;
    FEditor.AddItem(plat::TRVItem::MakeText(FTextStyles[FNextText++ % FTextStyles.size()], line.substr(0, half), para),
                    para);
    FEditor.AddItem(
        plat::TRVItem::MakeText(FTextStyles[FNextText++ % FTextStyles.size()], line.substr(half), para, false), -1);
    written += lineBytes;
  } while (written < Bytes);
}

QByteArray TTestBookBodies::Save() {
  plat::TByteArrayStream stream;
  FEditor.SaveRVFToStream(stream, false);
  return stream.Bytes();
}

QByteArray TTestBookBodies::Body(int Bytes) {
  FEditor.Clear();
  AddText(Bytes);
  return Save();
}

// Uses fixed styles and no random draw, so the number of sections doesn't alter the recipes'
// running text.
QByteArray TTestBookBodies::SectionDescr(const QString& Name) {
  FEditor.Clear();
  FEditor.AddItem(plat::TRVItem::MakeText(FTextStyles[0], u"Раздел «" + Name.toStdU16String() + u"»", 0), 0);
  return Save();
}

TRecipeBodies TTestBookBodies::Recipe(int Index, std::int32_t PreviousID) {
  TRecipeBodies bodies;
  FEditor.Clear();
  AddText(NextSize());
  if (FOptions.Links) {
    if (PreviousID != 0) {
      plat::TRVItem link = plat::TRVItem::MakeText(FLinkStyle, u"предыдущий рецепт", 0);
      link.Tag = u"recipe:" + QString::number(PreviousID).toStdU16String();
      FEditor.AddItem(link, 0);
    }
    plat::TRVItem web = plat::TRVItem::MakeText(FLinkStyle, u"страница рецепта", 0);
    web.Tag = u"http://example.org/recipe/" + QString::number(Index).toStdU16String();
    FEditor.AddItem(web, 0);
  }
  if (FOptions.PictureEvery > 0 && Index % FOptions.PictureEvery == 0) {
    // Both pictures are encoded once, at the first recipe that needs one, and shared by later
    // recipes and later books.
    static const std::shared_ptr<const plat::TGraphic> picture = TestBookPicture(false);
    static const std::shared_ptr<const plat::TGraphic> bitmap = TestBookPicture(true);
    plat::TRVItem item;
    item.Kind = plat::TRVItemKind::Picture;
    item.Picture.Graphic = FOptions.BitmapPictures ? bitmap : picture;
    FEditor.AddItem(item, 0);
    bodies.Picture = true;
  }
  PlantWords(Index, 0, bodies);
  bodies.Descr = Save();

  FEditor.Clear();
  AddText(NextSize());
  if (FOptions.TableEvery > 0 && Index % FOptions.TableEvery == 0) {
    plat::TRVItem table;
    table.Kind = plat::TRVItemKind::Table;
    // Two rows of three cells; only the first row is given text.
    table.Table = plat::TRVTableHolder(std::make_unique<plat::TRVTable>(2, 3));
    for (int col = 0; col < 3; ++col)
      table.Table->Cell(0, col).Document.Items[0].Text = u"ячейка " + QString::number(col + 1).toStdU16String();
    FEditor.AddItem(table, 0);
    bodies.Table = true;
  }
  PlantWords(Index, 1, bodies);
  bodies.Struct = Save();

  FEditor.Clear();
  AddText(NextSize());
  PlantWords(Index, 2, bodies);
  bodies.Cook = Save();
  FEditor.Clear();
  AddText(NextSize());
  PlantWords(Index, 3, bodies);
  bodies.Comment = Save();
  return bodies;
}

// With PlantEvery 10, word 3 goes into recipes 3, 13, 23 and word 12 into 2, 12, 22. The loop
// condition also keeps a PlantEvery of 0 away from the remainder.
void TTestBookBodies::PlantWords(int Index, int Part, TRecipeBodies& Bodies) {
  const int planted = int(FOptions.PlantedWords.size());
  for (int word = 0; word < planted && FOptions.PlantEvery > 0; ++word) {
    const std::size_t w = std::size_t(word);
    const int part = w < FOptions.PlantedParts.size() ? FOptions.PlantedParts[w] : 2;
    if (part != Part || Index % FOptions.PlantEvery != word % FOptions.PlantEvery) continue;
    // Added as a single run, unlike the halved lines of AddText, so the word stays whole for a
    // search.
    FEditor.AddItem(plat::TRVItem::MakeText(FTextStyles[0], FOptions.PlantedWords[w].toStdU16String(), 0), 0);
    Bodies.Planted.push_back(word);
  }
}

}  // namespace larderix::test
