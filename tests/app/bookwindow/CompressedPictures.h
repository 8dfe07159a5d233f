#pragma once
// What the compression tests check pictures with: a photo-like picture, a body of
// every kind of picture (which of them become JPEG), and the JPEG read back with
// libjpeg-turbo (markers, tables of quality 85, progressive, close to the original).

#include <cstdint>
#include <memory>
#include <vector>

#include <QImage>

#include "platform/richtext/Graphic.h"
#include "platform/richtext/RVDocument.h"

namespace larderix::test {

// A photo-like picture: smooth gradients with a few soft-edged shapes.
QImage Photo(int Width, int Height);

std::shared_ptr<const plat::TGraphic> Graphic(plat::TGraphicFormat Format, std::vector<std::uint8_t> Bytes, int Width,
                                              int Height);
plat::TRVItem PictureItem(std::shared_ptr<const plat::TGraphic> Picture,
                          plat::TRVItemKind Kind = plat::TRVItemKind::Picture);
// A 32-bit BMP whose left half is opaque red and right half wholly transparent.
std::vector<std::uint8_t> HalfTransparentBmp(std::uint32_t Width, std::uint32_t Height);

struct TPictureKind {
  const char* What;
  bool Converted;
};
constexpr int kPictureKinds = 9;
// Every kind of picture a body may hold, in document order (index = item number):
// text, a BMP of Photo (named), a BMP hyperlink picture (target "recipe:7", a name,
// middle alignment), a BMP in a table cell, a PNG, a GIF, a JPEG, a damaged BMP and one
// past the decoder's memory limit.
extern const TPictureKind PictureKinds[kPictureKinds];
plat::TRVDocument EveryPictureKind(const QImage& Photo);

struct TDecodedJpeg {
  bool Read = false;
  bool Progressive = false;
  std::vector<std::vector<unsigned>> QuantTables;  // natural order
  QImage Image;
};
TDecodedJpeg DecodeJpeg(std::span<const std::uint8_t> Jpeg);

// After is Before with the pictures of PictureKinds marked converted as progressive
// JPEGs of quality 85, 640×480, within 30 dB of Photo, and everything else unchanged.
void ExpectCompressedLikeThePart(const plat::TRVDocument& Before, const plat::TRVDocument& After, const QImage& Photo);

}  // namespace larderix::test
