/*
 * Turns the collected bytes of an RTF picture into a graphic and works out its display size in
 * pixels. MakeRTFGraphic picks a route by kind: PNG, JPEG and EMF bytes load as they are, a DIB
 * first gets a bitmap file header, a DDB is encoded as PNG, and a WMF gives either its one wrapped
 * bitmap or itself behind a placeable header. The converting helpers report failure as an empty
 * vector, which TryLoad turns into a null pointer.
 */
#include "platform/richtext/RTFPicture.h"

#include <algorithm>
#include <cstring>

#include <QBuffer>
#include <QImage>

namespace plat {
namespace {

// The top byte is widened to unsigned before its shift, since shifting an int by 24 could reach
// the sign bit.
std::uint32_t Read32(const std::uint8_t* p) { return p[0] | (p[1] << 8) | (p[2] << 16) | (std::uint32_t(p[3]) << 24); }
std::uint16_t Read16(const std::uint8_t* p) { return std::uint16_t(p[0] | (p[1] << 8)); }
void Put32(std::vector<std::uint8_t>& b, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) b.push_back(std::uint8_t(v >> (8 * i)));
}
void Put16(std::vector<std::uint8_t>& b, std::uint16_t v) {
  b.push_back(std::uint8_t(v));
  b.push_back(std::uint8_t(v >> 8));
}

std::shared_ptr<const TGraphic> TryLoad(TGraphicFormat Format, std::vector<std::uint8_t> Bytes) {
  // An empty vector is how the converting helpers say no, so their failures end here as null
  // without an attempt to load.
  if (Bytes.empty()) return nullptr;
  try {
    return std::make_shared<const TGraphic>(TGraphic::LoadFromBytes(Format, std::move(Bytes), "RTF"));
  } catch (const EInvalidGraphic&) {
    return nullptr;
  }
}

// The device-independent bitmap of a metafile whose only drawing record places one;
// empty when the metafile draws anything else.
std::vector<std::uint8_t> WrappedBitmap(const std::vector<std::uint8_t>& WMF) {
  if (WMF.size() < 18) return {};
  std::size_t pos = std::size_t(Read16(&WMF[2])) * 2;  // header size in words
  std::vector<std::uint8_t> found;
  while (pos + 6 <= WMF.size()) {
    // Record sizes count 16-bit words and include the size and function fields, so 6 bytes is the
    // least. A size of 0 would keep the walk on the same record for ever, hence the check below.
    const std::uint64_t size = std::uint64_t(Read32(&WMF[pos])) * 2;
    const std::uint16_t function = Read16(&WMF[pos + 4]);
    if (size < 6 || size > WMF.size() - pos) return {};
    if (function == 0) break;  // end of the records
    // Parameter words before the bitmap: StretchDIBits 11, DIBStretchBlt 10, DIBBitBlt 8.
    std::size_t skip = function == 0x0F43 ? 22 : function == 0x0B41 ? 20 : function == 0x0940 ? 16 : 0;
    if (skip) {
      // A second bitmap, or a record too short for its own parameters, means the metafile is more
      // than a wrapper.
      if (!found.empty() || size < 6 + skip) return {};
      found.assign(WMF.begin() + std::ptrdiff_t(pos + 6 + skip), WMF.begin() + std::ptrdiff_t(pos + size));
    } else if (function != 0x0103 && function != 0x020B && function != 0x020C && function != 0x0104 &&
               function != 0x0107 && function != 0x001E && function != 0x0127) {
      // Only mapping mode, window origin and extent, stretch and save/restore may come
      // beside the bitmap.
      return {};
    }
    pos += size;
  }
  return found.empty() ? found : BitmapFileOfDIB(found.data(), found.size());
}

// A placeable header in front of a metafile that RTF stores without one.
std::vector<std::uint8_t> PlaceableWMF(const TRTFPictureInfo& Picture, const std::vector<std::uint8_t>& WMF) {
  std::vector<std::uint8_t> out;
  // A goal in twips wins. Otherwise hundredths of a millimetre are converted: 2540 of them are one
  // inch, giving 1440 twips, which matches the 1440 units per inch written in the header.
  auto box = [](int twips, int hundredthsMM) {
    int value = twips > 0 ? twips : hundredthsMM * 1440 / 2540;
    return std::uint16_t(std::clamp(value, 1, 32767));
  };
  const std::uint16_t words[10] = {0xCDD7, 0x9AC6, 0, 0, 0, box(Picture.GoalWidth, Picture.Width), box(Picture.GoalHeight, Picture.Height), 1440, 0, 0};
  // The checksum is the exclusive or of the ten words before it, so it must be taken after the box
  // is filled in.
  std::uint16_t checksum = 0;
  for (std::uint16_t w : words) checksum ^= w;
  for (std::uint16_t w : words) Put16(out, w);
  Put16(out, checksum);
  out.insert(out.end(), WMF.begin(), WMF.end());
  return out;
}

// A device-dependent bitmap (rows of WidthBytes, 1, 24 or 32 bits a pixel) as PNG.
std::vector<std::uint8_t> PNGOfDDB(const TRTFPictureInfo& Picture, const std::vector<std::uint8_t>& Bits) {
  const QImage::Format format = Picture.BitsPerPixel == 1    ? QImage::Format_Mono
                                : Picture.BitsPerPixel == 24 ? QImage::Format_BGR888
                                : Picture.BitsPerPixel == 32 ? QImage::Format_RGB32
                                                          : QImage::Format_Invalid;
  // Bits round up to whole bytes: 10 pixels of 1 bit need (10 + 7) / 8 = 2 bytes. A smaller
  // WidthBytes would make rows overlap.
  const std::int64_t rowBytes = (std::int64_t(Picture.Width) * Picture.BitsPerPixel + 7) / 8;
  if (format == QImage::Format_Invalid || Picture.Width <= 0 || Picture.Height <= 0 || Picture.WidthBytes < rowBytes ||
      std::int64_t(Picture.WidthBytes) * Picture.Height > std::int64_t(Bits.size()))
    return {};
  // QImage reads Bits in place without copying, so the vector has to outlive the image.
  QImage image(Bits.data(), Picture.Width, Picture.Height, Picture.WidthBytes, format);
  if (format == QImage::Format_Mono) image.setColorTable({qRgb(0, 0, 0), qRgb(255, 255, 255)});
  QByteArray png;
  QBuffer buffer(&png);
  buffer.open(QIODevice::WriteOnly);
  if (!image.save(&buffer, "png")) return {};
  return std::vector<std::uint8_t>(png.begin(), png.end());
}

}  // namespace

std::vector<std::uint8_t> BitmapFileOfDIB(const std::uint8_t* DIB, std::size_t Size) {
  if (Size < 40) return {};
  const std::uint32_t headerSize = Read32(DIB);
  const std::uint16_t bitCount = Read16(DIB + 14);
  const std::uint32_t compression = Read32(DIB + 16);
  std::uint32_t colours = Read32(DIB + 32);
  if (headerSize < 40 || headerSize > Size) return {};
  // A count of 0 stands for a full palette at depths up to 8 bits: 4 bits give 16 colours.
  if (colours == 0 && bitCount <= 8) colours = 1u << bitCount;
  // The pixels follow the file header, the bitmap header and the palette: with 40 header bytes and
  // 16 colours that is 14 + 40 + 64 = 118.
  std::uint64_t offset = 14 + std::uint64_t(headerSize) + std::uint64_t(std::min<std::uint32_t>(colours, 256)) * 4;
  if (compression == 3 && headerSize == 40) offset += 12;  // the three colour masks
  if (offset - 14 > Size) return {};
  std::vector<std::uint8_t> file{'B', 'M'};
  Put32(file, std::uint32_t(14 + Size));
  Put32(file, 0);
  Put32(file, std::uint32_t(offset));
  file.insert(file.end(), DIB, DIB + Size);
  return file;
}

std::shared_ptr<const TGraphic> MakeRTFGraphic(const TRTFPictureInfo& Picture, std::vector<std::uint8_t> Bytes) {
  switch (Picture.Kind) {
    case TRTFPictureKind::PNG: return TryLoad(TGraphicFormat::gfPNG, std::move(Bytes));
    case TRTFPictureKind::JPEG: return TryLoad(TGraphicFormat::gfJPEG, std::move(Bytes));
    case TRTFPictureKind::EMF: return TryLoad(TGraphicFormat::gfEMF, std::move(Bytes));
    case TRTFPictureKind::DIB: return TryLoad(TGraphicFormat::gfBitmap, BitmapFileOfDIB(Bytes.data(), Bytes.size()));
    case TRTFPictureKind::DDB: return TryLoad(TGraphicFormat::gfPNG, PNGOfDDB(Picture, Bytes));
    case TRTFPictureKind::WMF: {
      std::vector<std::uint8_t> bitmap = WrappedBitmap(Bytes);
      if (!bitmap.empty()) return TryLoad(TGraphicFormat::gfBitmap, std::move(bitmap));
      return TryLoad(TGraphicFormat::gfWMF, PlaceableWMF(Picture, Bytes));
    }
    case TRTFPictureKind::None: break;
  }
  return nullptr;
}

void RTFDisplaySize(const TRTFPictureInfo& Picture, const TGraphic& Graphic, int& Width, int& Height) {
  auto shown = [](int goalTwips, int own, int scale) {
    // Scaled before the twips are rounded to pixels, so a small goal with a large scale keeps its size.
    const std::int64_t percent = std::clamp(scale, 1, 10000);
    // A pixel is 15 twips at 96 per inch: a goal of 1500 at 50 percent is 750 twips, and (750 + 7)
    // / 15 = 50 pixels. Without a goal the graphic's own size is scaled.
    const std::int64_t pixels = goalTwips > 0 ? (std::int64_t(goalTwips) * percent / 100 + 7) / 15 : own * percent / 100;
    return int(std::clamp<std::int64_t>(pixels, 1, 32767));
  };
  Width = shown(Picture.GoalWidth, Graphic.Width(), Picture.ScaleX);
  Height = shown(Picture.GoalHeight, Graphic.Height(), Picture.ScaleY);
  // Both sides must match before the size is dropped; if one differs, both are stated.
  if (Width == Graphic.Width() && Height == Graphic.Height()) Width = Height = 0;
}

}  // namespace plat
