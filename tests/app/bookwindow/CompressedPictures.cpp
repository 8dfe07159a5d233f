/*
 * Makes the bodies that picture compression is tried on, and checks what became of them.
 * EveryPictureKind builds a body whose items stand in the order of PictureKinds;
 * ExpectCompressedLikeThePart takes that body and the compressed one and walks both beside that
 * table. Items marked converted must hold a JPEG whose markers, quantization tables and pixels
 * pass; the others must equal what they were. The expected tables come from libjpeg itself, so no
 * table is copied here. A change to the body's items needs the same change in PictureKinds.
 */
#include "tests/app/bookwindow/CompressedPictures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csetjmp>
#include <cmath>
#include <cstdio>

#include <jpeglib.h>

#include <QBuffer>
#include <QImageWriter>
#include <QPainter>

namespace larderix::test {

using plat::TGraphic;
using plat::TGraphicFormat;
using plat::TRVItem;
using plat::TRVItemKind;

namespace {

std::vector<std::uint8_t> Encoded(const QImage& Image, const char* Format) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  EXPECT_TRUE(QImageWriter(&buffer, Format).write(Image));
  return {bytes.begin(), bytes.end()};
}

// The tiniest GIF: one transparent pixel.
const std::vector<std::uint8_t> GifBytes = {
    0x47, 0x49, 0x46, 0x38, 0x39, 0x61, 0x01, 0x00, 0x01, 0x00, 0x80, 0x00, 0x00, 0xFF, 0xFF,
    0xFF, 0x00, 0x00, 0x00, 0x21, 0xF9, 0x04, 0x01, 0x00, 0x00, 0x00, 0x00, 0x2C, 0x00, 0x00,
    0x00, 0x00, 0x01, 0x00, 0x01, 0x00, 0x00, 0x02, 0x02, 0x44, 0x01, 0x00, 0x3B};

// The headers of an uncompressed BMP of Width x Height, without its pixels: 24 bits,
// or 32 bits with an alpha mask in the version 4 header.
std::vector<std::uint8_t> BmpHeaders(std::uint32_t Width, std::uint32_t Height, int Bits) {
  // The size counts no row padding, so at 24 bits Width * 3 has to be a multiple of 4. 30000 x
  // 30000 gives 54 header bytes and 2,700,000,000 bytes of pixels, which still fits 32 bits.
  const std::uint32_t info = Bits == 32 ? 108 : 40, pixels = 14 + info, size = Width * Height * std::uint32_t(Bits / 8);
  std::vector<std::uint8_t> bmp(pixels, 0);
  const auto put32 = [&](std::size_t At, std::uint32_t Value) {
    for (int i = 0; i < 4; ++i) bmp[At + std::size_t(i)] = std::uint8_t(Value >> (8 * i));
  };
  bmp[0] = 'B';
  bmp[1] = 'M';
  put32(2, pixels + size);
  put32(10, pixels);
  put32(14, info);
  put32(18, Width);
  put32(22, Height);
  bmp[26] = 1;  // planes
  bmp[28] = std::uint8_t(Bits);
  if (Bits == 32) {
    put32(30, 3);  // bit fields
    put32(34, size);
    put32(54, 0x00FF0000);
    put32(58, 0x0000FF00);
    put32(62, 0x000000FF);
    put32(66, 0xFF000000);
    put32(70, 0x73524742);  // sRGB
  }
  return bmp;
}

// The JPEG markers before the first scan.
std::vector<int> HeaderMarkers(std::span<const std::uint8_t> Jpeg) {
  std::vector<int> markers;
  if (Jpeg.size() < 2 || Jpeg[0] != 0xFF || Jpeg[1] != 0xD8) return markers;
  markers.push_back(0xD8);
  // A segment's length counts its own two bytes but not the marker's two, hence the 2 added: from
  // a segment at 2 with length 16 the walk goes on at 20. The scan marker is kept as the last
  // entry, so a caller can tell complete headers from a walk that ended early.
  for (std::size_t at = 2; at + 4 <= Jpeg.size() && Jpeg[at] == 0xFF;) {
    markers.push_back(Jpeg[at + 1]);
    if (Jpeg[at + 1] == 0xDA) break;
    at += 2 + (std::size_t(Jpeg[at + 2]) << 8 | Jpeg[at + 3]);
  }
  return markers;
}

// Manager has to stay the first member: libjpeg hands the error handler only a pointer to it,
// which is cast to the whole struct to reach Return.
struct TJpegError {
  jpeg_error_mgr Manager;
  std::jmp_buf Return;
};

// libjpeg-turbo's luminance and chrominance tables at a quality.
std::vector<std::vector<unsigned>> QualityTables(int Quality) {
  jpeg_compress_struct info{};
  jpeg_error_mgr error{};
  info.err = jpeg_std_error(&error);
  jpeg_create_compress(&info);
  info.in_color_space = JCS_RGB;
  info.input_components = 3;
  // The defaults depend on the input colour space, so that is set first; they also choose a
  // quality of their own, so the wanted one comes after. Nothing is compressed, so no destination
  // or image size is needed.
  jpeg_set_defaults(&info);
  jpeg_set_quality(&info, Quality, TRUE);
  std::vector<std::vector<unsigned>> tables;
  for (JQUANT_TBL* table : info.quant_tbl_ptrs)
    if (table) tables.emplace_back(std::begin(table->quantval), std::end(table->quantval));
  jpeg_destroy_compress(&info);
  return tables;
}

// Peak signal-to-noise ratio in dB over red, green and blue, alpha left out. B must be at least as
// large as A. A mean square error of 65.025 gives 10 * log10(65025 / 65.025) = 30; equal pictures
// give infinity, which a lower bound still accepts.
double Psnr(const QImage& A, const QImage& B) {
  double squares = 0;
  for (int y = 0; y < A.height(); ++y)
    for (int x = 0; x < A.width(); ++x) {
      const QColor a = A.pixelColor(x, y), b = B.pixelColor(x, y);
      for (const int d : {a.red() - b.red(), a.green() - b.green(), a.blue() - b.blue()}) squares += d * d;
    }
  const double mse = squares / (3.0 * A.width() * A.height());
  return 10 * std::log10(255.0 * 255.0 / mse);
}

}  // namespace

// Every kind of picture a body may hold, in document order (index = item number).
const TPictureKind PictureKinds[kPictureKinds] = {
    {"text", false},
    {"BMP picture", true},
    {"BMP hyperlink picture", true},
    {"BMP in a table cell", false},
    {"PNG", false},
    {"GIF", false},
    {"JPEG", false},
    {"damaged BMP", false},
    {"BMP past the decoder's memory limit", false},
};

// A photo-like picture: smooth gradients with a few soft-edged shapes.
QImage Photo(int Width, int Height) {
  QImage image(Width, Height, QImage::Format_RGB888);
  for (int y = 0; y < Height; ++y)
    for (int x = 0; x < Width; ++x) image.setPixelColor(x, y, QColor(x * 255 / Width, y * 255 / Height, (x + y) % 256));
  QPainter painter(&image);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setBrush(QColor(200, 40, 40));
  painter.drawEllipse(QRect(Width / 4, Height / 4, Width / 3, Height / 3));
  return image;
}

std::shared_ptr<const TGraphic> Graphic(TGraphicFormat Format, std::vector<std::uint8_t> Bytes, int Width, int Height) {
  return std::make_shared<const TGraphic>(Format, std::move(Bytes), Width, Height);
}

TRVItem PictureItem(std::shared_ptr<const TGraphic> Picture, TRVItemKind Kind) {
  TRVItem item;
  item.Kind = Kind;
  item.Picture.Graphic = std::move(Picture);
  item.NewParagraph = false;
  return item;
}

// A 32-bit BMP whose left half is opaque red and right half wholly transparent.
std::vector<std::uint8_t> HalfTransparentBmp(std::uint32_t Width, std::uint32_t Height) {
  std::vector<std::uint8_t> bmp = BmpHeaders(Width, Height, 32);
  for (std::uint32_t y = 0; y < Height; ++y)
    for (std::uint32_t x = 0; x < Width; ++x) {
      // Bytes go blue, green, red, alpha, as the header's masks say, so one value serves both red
      // and alpha. An odd width gives the extra column to the transparent half: of 5 columns 2 are
      // red.
      const std::uint8_t opaque = x < Width / 2 ? 0xFF : 0;
      bmp.insert(bmp.end(), {0, 0, opaque, opaque});
    }
  return bmp;
}

// The picture in the cell belongs to the table's item, so the body has nine items, not ten. The
// BMPs take their size from Photo.
plat::TRVDocument EveryPictureKind(const QImage& Photo) {
  const std::vector<std::uint8_t> bmp = Encoded(Photo, "bmp");
  plat::TRVDocument document;
  document.Add(TRVItem::MakeText(0, u"Фото:", 0), 0);
  TRVItem picture = PictureItem(Graphic(TGraphicFormat::gfBitmap, bmp, Photo.width(), Photo.height()));
  picture.Picture.Name = u"фото";
  picture.Picture.ImageWidth = 320;
  picture.Picture.ImageHeight = 240;
  document.Add(picture, -1);
  TRVItem link = PictureItem(Graphic(TGraphicFormat::gfBitmap, bmp, Photo.width(), Photo.height()),
                             TRVItemKind::HotPicture);
  link.Picture.Name = u"ссылка";
  link.Picture.VAlign = plat::TRVVAlign::rvvaAbsMiddle;
  link.Tag = u"recipe:7";
  document.Add(link, -1);
  auto table = std::make_unique<plat::TRVTable>(1, 2);
  TRVItem inCell = PictureItem(Graphic(TGraphicFormat::gfBitmap, bmp, Photo.width(), Photo.height()));
  inCell.NewParagraph = true;
  table->Cell(0, 1).Document.Items = {inCell};
  TRVItem tableItem;
  tableItem.Kind = TRVItemKind::Table;
  tableItem.Table = plat::TRVTableHolder(std::move(table));
  document.Add(tableItem, 0);
  const QImage small = Photo.scaled(16, 12);
  TRVItem png = PictureItem(Graphic(TGraphicFormat::gfPNG, Encoded(small, "png"), 16, 12));
  png.NewParagraph = true;
  document.Add(png, 0);
  document.Add(PictureItem(Graphic(TGraphicFormat::gfGIF, GifBytes, 1, 1)), -1);
  document.Add(PictureItem(Graphic(TGraphicFormat::gfJPEG, Encoded(small, "jpeg"), 16, 12)), -1);
  // The signature is right, but the 68 bytes after it are filler, so no header field holds a
  // sensible value.
  std::vector<std::uint8_t> damaged = {'B', 'M'};
  damaged.resize(70, 0xEE);
  document.Add(PictureItem(Graphic(TGraphicFormat::gfBitmap, damaged, 10, 10)), -1);
  // Only the 54 header bytes exist, yet they announce 2.7 GB of pixels.
  document.Add(PictureItem(Graphic(TGraphicFormat::gfBitmap, BmpHeaders(30000, 30000, 24), 30000, 30000)), -1);
  return document;
}

TDecodedJpeg DecodeJpeg(std::span<const std::uint8_t> Jpeg) {
  TDecodedJpeg decoded;
  jpeg_decompress_struct info{};
  TJpegError error{};
  info.err = jpeg_std_error(&error.Manager);
  error.Manager.error_exit = [](j_common_ptr Info) { std::longjmp(reinterpret_cast<TJpegError*>(Info->err)->Return, 1); };
  // Control comes back here through longjmp when libjpeg meets a fatal error. A fresh result, with
  // Read false, is returned in place of the half-filled one. The jump point is set before the
  // decompressor is created, so that an error in creating it lands here too.
  if (setjmp(error.Return)) {
    jpeg_destroy_decompress(&info);
    return TDecodedJpeg();
  }
  jpeg_create_decompress(&info);
  jpeg_mem_src(&info, Jpeg.data(), static_cast<unsigned long>(Jpeg.size()));
  jpeg_read_header(&info, TRUE);
  decoded.Progressive = info.progressive_mode;
  for (JQUANT_TBL* table : info.quant_tbl_ptrs)
    if (table) decoded.QuantTables.emplace_back(std::begin(table->quantval), std::end(table->quantval));
  info.out_color_space = JCS_RGB;
  jpeg_start_decompress(&info);
  decoded.Image = QImage(int(info.output_width), int(info.output_height), QImage::Format_RGB888);
  while (info.output_scanline < info.output_height) {
    JSAMPROW row = decoded.Image.scanLine(int(info.output_scanline));
    jpeg_read_scanlines(&info, &row, 1);
  }
  jpeg_finish_decompress(&info);
  jpeg_destroy_decompress(&info);
  decoded.Read = true;
  return decoded;
}

// Before must have the items of EveryPictureKind, since PictureKinds is read by item number, and
// Photo must be the 640 x 480 picture its BMPs were made from.
void ExpectCompressedLikeThePart(const plat::TRVDocument& Before, const plat::TRVDocument& After, const QImage& Photo) {
  ASSERT_EQ(After.ItemCount(), Before.ItemCount());
  const std::vector<std::vector<unsigned>> quality85 = QualityTables(85);
  for (int i = 0; i < Before.ItemCount(); ++i) {
    const TRVItem& before = Before.Items[std::size_t(i)];
    const TRVItem& after = After.Items[std::size_t(i)];
    const TPictureKind& kind = PictureKinds[i];
    SCOPED_TRACE(kind.What);
    if (!kind.Converted) {
      EXPECT_TRUE(after == before);
      continue;
    }
    const TGraphic& jpeg = *after.Picture.Graphic;
    EXPECT_EQ(jpeg.Format(), TGraphicFormat::gfJPEG);
    // The JPEG keeps the BMP's pixel size, although the first picture is shown at 320 x 240.
    EXPECT_EQ(jpeg.Width(), 640);
    EXPECT_EQ(jpeg.Height(), 480);
    const std::vector<int> markers = HeaderMarkers(jpeg.Bytes());
    ASSERT_FALSE(markers.empty());
    EXPECT_EQ(markers.back(), 0xDA);
    EXPECT_NE(std::find(markers.begin(), markers.end(), 0xC2), markers.end());
    EXPECT_EQ(std::find(markers.begin(), markers.end(), 0xC0), markers.end());
    const TDecodedJpeg decoded = DecodeJpeg(jpeg.Bytes());
    ASSERT_TRUE(decoded.Read);
    EXPECT_TRUE(decoded.Progressive);
    EXPECT_EQ(decoded.QuantTables, quality85);
    ASSERT_EQ(decoded.Image.size(), QSize(640, 480));
    EXPECT_GE(Psnr(decoded.Image, Photo), 30.0);
    // Everything but the picture stays.
    TRVItem expected = before;
    // The new picture goes into a copy of the old item, so that the comparison covers the other
    // fields, such as the name, the shown size and the hyperlink's tag.
    expected.Picture.Graphic = after.Picture.Graphic;
    EXPECT_TRUE(after == expected);
  }
}

}  // namespace larderix::test
