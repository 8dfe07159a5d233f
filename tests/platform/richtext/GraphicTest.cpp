// Pictures: loading by extension, sizes, drawing, JPEG encoding, refused input; the
// placeholder of a picture whose bytes never came.

#include <gtest/gtest.h>

#include <QBuffer>
#include <QColorSpace>
#include <QImageReader>
#include <QImageWriter>

#include "platform/richtext/Graphic.h"
#include "platform/richtext/RVFReader.h"
#include "platform/richtext/RVFWriter.h"
#include "tests/platform/richtext/TestPictures.h"
#include "tests/support/TempDir.h"

namespace plat {
namespace {

using test::TestDataPath;

TEST(Graphic, LoadsEveryFormatByExtensionWithItsSize) {
  for (const auto& picture : test::TestPictures) {
    TGraphic graphic = TGraphic::LoadFromFile(TestDataPath(picture.FileName));
    EXPECT_EQ(graphic.Format(), picture.Format) << picture.FileName;
    EXPECT_EQ(graphic.Width(), picture.Width) << picture.FileName;
    EXPECT_EQ(graphic.Height(), picture.Height) << picture.FileName;
    // Ties the two together: metafiles have no decoded image, and the other formats must have one.
    EXPECT_EQ(graphic.Image().isNull(), graphic.IsMetafile()) << picture.FileName;
  }
}

TEST(Graphic, RefusesUnknownExtensionMissingFileAndDamagedBytes) {
  const std::string paths[] = {TestDataPath("picture.txt"), TestDataPath("missing.png"),
                               TestDataPath("picture.bmp") + ".png"};
  for (const auto& path : paths) {
    try {
      TGraphic::LoadFromFile(path);
      ADD_FAILURE() << path;
    } catch (const EInvalidGraphic& e) {
      // The message is the same for each of the paths and names the file, whatever the cause of
      // the refusal.
      EXPECT_EQ(e.Message(), "Не удалось загрузить картинку \"" + path + "\"");
    }
  }
  // Bytes already in memory are refused as files are. Three bytes are too few even for the PNG
  // signature; the hundred zeros of the next check are long enough for a basic EMF header but hold
  // none of its marks.
  EXPECT_THROW(TGraphic::LoadFromBytes(TGraphicFormat::gfPNG, {1, 2, 3}, "x"), EInvalidGraphic);
  EXPECT_THROW(TGraphic::LoadFromBytes(TGraphicFormat::gfEMF, std::vector<std::uint8_t>(100, 0), "x"),
               EInvalidGraphic);
}

TEST(Graphic, MakeJpegPutsTransparencyOnWhite) {
  TGraphic png = TGraphic::LoadFromFile(TestDataPath("picture.png"));
  TGraphic jpeg = png.MakeJpeg(90, true);
  EXPECT_EQ(jpeg.Format(), TGraphicFormat::gfJPEG);
  EXPECT_EQ(jpeg.Width(), 6);
  EXPECT_EQ(jpeg.Height(), 4);
  QColor corner = jpeg.Image().pixelColor(5, 3);  // transparent in the PNG
  // JPEG is lossy, so colours are checked against bounds and not exact values. Transparency that
  // turned black would give a lightness near 0 here.
  EXPECT_GT(corner.lightness(), 230);
  QColor red = jpeg.Image().pixelColor(0, 0);
  EXPECT_GT(red.red(), 150);
  EXPECT_LT(red.blue(), 100);
}

// The JPEG of Picture drawn at its own size on a white 32-bit canvas, encoded as
// pictures are: what MakeJpeg gives, whatever way it takes.
QByteArray JpegOfDrawing(const TGraphic& Picture, int Quality, bool Progressive) {
  // The canvas has no alpha channel and starts white, so transparent parts of the picture blend
  // with white when drawn.
  QImage canvas(Picture.Width(), Picture.Height(), QImage::Format_RGB32);
  canvas.fill(Qt::white);
  {
    // The block ends the painter before the canvas is encoded.
    QPainter painter(&canvas);
    Picture.Draw(painter, QRectF(0, 0, Picture.Width(), Picture.Height()));
  }
  QByteArray jpeg;
  QBuffer buffer(&jpeg);
  buffer.open(QIODevice::WriteOnly);
  QImageWriter writer(&buffer, "jpeg");
  writer.setQuality(Quality);
  writer.setProgressiveScanWrite(Progressive);
  // The canvas carries no text, colour space or resolution from the picture, so the result depends
  // on the drawn pixels, the quality and the scan mode alone.
  EXPECT_TRUE(writer.write(canvas));
  return jpeg;
}

QByteArray Bytes(const TGraphic& Picture) {
  return QByteArray(reinterpret_cast<const char*>(Picture.Bytes().data()), qsizetype(Picture.Bytes().size()));
}

// Saves one source image in several formats and pixel layouts, loads each back, and compares both
// ways of making a JPEG with the drawing above, byte for byte. That works because the same encoder
// runs with the same settings on both sides.
TEST(Graphic, MakeJpegGivesTheBytesOfThePictureDrawnOnWhite) {
  // Colours that differ in every pixel, a resolution of its own, and for PNG a text and
  // a colour space: none of these may reach the JPEG other than through the drawing.
  QImage source(37, 23, QImage::Format_ARGB32);
  // The factors keep the values within a byte: at the last pixel, 36,22, red is 252, green 242,
  // blue 792 % 256 = 24 and alpha 220. Alpha runs from 40 to 220, so each pixel is partly
  // transparent.
  for (int y = 0; y < source.height(); ++y)
    for (int x = 0; x < source.width(); ++x) source.setPixel(x, y, qRgba(x * 7, y * 11, (x * y) % 256, 40 + x * 5));
  // A JPEG header can state a density, so a resolution carried over from the picture would change
  // the bytes even where the pixels agree.
  source.setDotsPerMeterX(5000);
  source.setDotsPerMeterY(2000);
  source.setText("Description", "a picture of its own");
  source.setColorSpace(QColorSpace::SRgb);
  struct TCase {
    const char* Name;
    QImage::Format Form;
    TGraphicFormat Format;
  };
  // Form is the pixel layout the source is converted to before saving, Format the file type it is
  // saved and loaded as. Layouts without alpha drop the transparency; the palette and grey ones
  // make the decoder return other image formats than 32-bit colour.
  const TCase cases[] = {
      {"24-bit BMP", QImage::Format_RGB888, TGraphicFormat::gfBitmap},
      {"32-bit BMP", QImage::Format_RGB32, TGraphicFormat::gfBitmap},
      {"8-bit BMP", QImage::Format_Indexed8, TGraphicFormat::gfBitmap},
      {"1-bit BMP", QImage::Format_Mono, TGraphicFormat::gfBitmap},
      {"opaque PNG", QImage::Format_RGB32, TGraphicFormat::gfPNG},
      {"grey PNG", QImage::Format_Grayscale8, TGraphicFormat::gfPNG},
      {"transparent PNG", QImage::Format_ARGB32, TGraphicFormat::gfPNG},
      {"JPEG", QImage::Format_RGB32, TGraphicFormat::gfJPEG},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    QByteArray stored;
    QBuffer buffer(&stored);
    buffer.open(QIODevice::WriteOnly);
    const char* format = c.Format == TGraphicFormat::gfBitmap ? "bmp" : c.Format == TGraphicFormat::gfPNG ? "png" : "jpeg";
    ASSERT_TRUE(source.convertToFormat(c.Form).save(&buffer, format));
    // The reference is drawn from this loaded picture, not from source, so what the palette or the
    // first JPEG lost is missing on both sides alike.
    const TGraphic picture =
        TGraphic::LoadFromBytes(c.Format, std::vector<std::uint8_t>(stored.begin(), stored.end()), c.Name);
    for (bool progressive : {false, true}) {
      EXPECT_EQ(Bytes(picture.MakeJpeg(85, progressive)), JpegOfDrawing(picture, 85, progressive));
      // EncodeJpeg gets the decoded image directly and has to put it on white by itself, just as
      // MakeJpeg does.
      EXPECT_EQ(Bytes(TGraphic::EncodeJpeg(picture.Image(), 85, progressive)), JpegOfDrawing(picture, 85, progressive));
    }
  }
}

TEST(Graphic, MetafileAndOversizedPictureDrawAsFramedBoxAndKeepTheirBytes) {
  TGraphic emf = TGraphic::LoadFromFile(TestDataPath("picture.emf"));
  QImage canvas(40, 30, QImage::Format_RGB32);
  canvas.fill(Qt::white);
  {
    QPainter painter(&canvas);
    emf.Draw(painter, QRectF(0, 0, 32, 24));
  }
  // The frame covers the corner of the box, while 10,10 lies inside the 32 x 24 box, away from its
  // edges, and stays white.
  EXPECT_NE(canvas.pixelColor(0, 0), QColor(Qt::white));
  EXPECT_EQ(canvas.pixelColor(10, 10), QColor(Qt::white));

  // A PNG header stating 40000 x 40000 pixels: past Qt's limit, so never decoded.
  QImage small(1, 1, QImage::Format_RGB32);
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  small.save(&buffer, "png");
  // 0x9C40 is 40000, written twice with the high byte first: width, then height.
  const unsigned char size[] = {0, 0, 0x9C, 0x40, 0, 0, 0x9C, 0x40};
  // The signature takes 8 bytes and the length and type of the first chunk 8 more, so the width
  // starts at offset 16 and the height at 20.
  bytes.replace(16, 8, reinterpret_cast<const char*>(size), 8);
  std::vector<std::uint8_t> stored(bytes.begin(), bytes.end());
  // The size is handed over with the bytes, so making the object needs no decoding. At four bytes
  // a pixel the image would take 6.4 billion bytes.
  TGraphic huge(TGraphicFormat::gfPNG, stored, 40000, 40000);
  EXPECT_TRUE(huge.Image().isNull());
  EXPECT_TRUE(std::ranges::equal(huge.Bytes(), stored));
  // Encoding needs the pixels, so here the null image turns into an exception.
  EXPECT_THROW(huge.MakeJpeg(90, false), EInvalidGraphic);
}

TEST(Graphic, SaveToFileWritesTheLoadedBytes) {
  qdb::test::TempDir dir;
  TGraphic gif = TGraphic::LoadFromFile(TestDataPath("picture.gif"));
  std::string path = dir.Path() + "/copy.gif";
  gif.SaveToFile(path);
  EXPECT_EQ(TGraphic::LoadFromFile(path), gif);
}


// The placeholder's pixels: white, framed in red, "?!" in red from 2,2.
void ExpectPlaceholderLook(const QImage& Image, int Scale) {
  const int width = Image.width(), height = Image.height();
  const QColor red(Qt::red), white(Qt::white);
  // Points on the frame, some on its inner edge. For 160 x 120 at scale 4 these are 3,60 in the
  // last column of the left side, 80,116 in the first row of the bottom and 156,0 in the first
  // column of the right.
  for (const QPoint at : {QPoint(0, 0), QPoint(Scale - 1, height / 2), QPoint(width - 1, height - 1),
                          QPoint(width / 2, height - Scale), QPoint(width - Scale, 0)})
    EXPECT_EQ(Image.pixelColor(at), red) << at.x() << "," << at.y() << " at scale " << Scale;
  // The first pixels inside the frame, at scale 4 these are 4,4 and 155,115 and 4,60. Together
  // with the points above they fix the thickness of the frame at Scale.
  for (const QPoint at : {QPoint(Scale, Scale), QPoint(width - Scale - 1, height - Scale - 1), QPoint(Scale, height / 2)})
    EXPECT_EQ(Image.pixelColor(at), white) << at.x() << "," << at.y() << " at scale " << Scale;
  // Counts in the upper left quarter, starting past the frame so that its red is not included.
  // Only the presence of text is asked for, since the exact shapes of letters may depend on the
  // font.
  int redInside = 0;  // the text
  for (int y = 2 * Scale; y < height / 2; ++y)
    for (int x = 2 * Scale; x < width / 2; ++x) redInside += Image.pixelColor(x, y) != white;
  EXPECT_GT(redInside, 0) << "at scale " << Scale;
}

// A placeholder holds its size and no bytes, and is stored so: it reads back as the
// same placeholder. Its pixels are made only when asked for, drawn scaled they look
// as those pixels scaled, and saved it becomes a bitmap file of them.
TEST(Graphic, APlaceholderHoldsItsSizeAndNoPixelsWhereverItGoes) {
  const TGraphic placeholder = TGraphic::Placeholder(40, 30);
  EXPECT_TRUE(placeholder.IsPlaceholder());
  EXPECT_EQ(placeholder.Format(), TGraphicFormat::gfBitmap);
  EXPECT_TRUE(placeholder.Bytes().empty());
  EXPECT_FALSE(TGraphic::LoadFromFile(TestDataPath("picture.bmp")).IsPlaceholder());

  TRVDocument document;
  TRVItem item;
  item.Kind = TRVItemKind::Picture;
  item.NewParagraph = true;
  item.Picture.Graphic = std::make_shared<const TGraphic>(placeholder);
  // A huge shown size beside a small own size of 40 x 30: storing the item must not make pixels
  // for either.
  item.Picture.ImageWidth = item.Picture.ImageHeight = 100000;
  document.Items.push_back(item);
  const std::vector<std::uint8_t> stored = WriteRVF(document, TRVStyle(), 0);
  // The pixels of 40 x 30 at four bytes each would take 4800 bytes, so the limit of 100 shows that
  // none were stored.
  EXPECT_LT(stored.size(), 100u);
  TRVFContent content;
  ASSERT_EQ(ReadRVF(stored, false, content), TRVFError::None);
  ASSERT_EQ(content.Document.Items.size(), 1u);
  const TGraphic& read = *content.Document.Items[0].Picture.Graphic;
  EXPECT_TRUE(read.IsPlaceholder());
  EXPECT_EQ(read, placeholder);

  // Draws the placeholder read back from the stream, at its own size and at four times that, where
  // the frame must be 4 pixels thick.
  for (const int scale : {1, 4}) {
    QImage canvas(40 * scale, 30 * scale, QImage::Format_RGB32);
    // Black is neither of the expected colours, so a checked point that Draw left untouched is
    // noticed.
    canvas.fill(Qt::black);
    {
      QPainter painter(&canvas);
      read.Draw(painter, QRectF(0, 0, canvas.width(), canvas.height()));
    }
    ExpectPlaceholderLook(canvas, scale);
  }
  ExpectPlaceholderLook(read.Image(), 1);

  qdb::test::TempDir dir;
  const std::string path = dir.Path() + "/placeholder.bmp";
  read.SaveToFile(path);
  const TGraphic saved = TGraphic::LoadFromFile(path);
  // Once saved it is an ordinary bitmap with bytes of its own and no longer counts as a
  // placeholder.
  EXPECT_FALSE(saved.IsPlaceholder());
  // The loaded bitmap may decode to another pixel format, and QImage takes the format into account
  // when comparing.
  EXPECT_EQ(saved.Image().convertToFormat(QImage::Format_RGB32), read.Image());
}

// Past Qt's allocation limit a placeholder (from a damaged stream) still draws, and
// its pixels are refused as a huge picture's are.
TEST(Graphic, AHugePlaceholderDrawsButMakesNoPixels) {
  // At four bytes a pixel this would be 40 billion bytes, so Draw has to manage without the image.
  const TGraphic huge = TGraphic::Placeholder(100000, 100000);
  QImage canvas(50, 50, QImage::Format_RGB32);
  canvas.fill(Qt::black);
  {
    QPainter painter(&canvas);
    huge.Draw(painter, QRectF(0, 0, 50, 50));
  }
  // The centre is white on a canvas that was filled with black, so the box was really painted.
  EXPECT_EQ(canvas.pixelColor(25, 25), QColor(Qt::white));
  EXPECT_TRUE(huge.Image().isNull());
  EXPECT_THROW(huge.MakeJpeg(90, false), EInvalidGraphic);
  qdb::test::TempDir dir;
  // Saving a placeholder writes its pixels as a bitmap, so it fails where they cannot be made.
  EXPECT_THROW(huge.SaveToFile(dir.Path() + "/huge.bmp"), EInvalidGraphic);
}

}  // namespace
}  // namespace plat
