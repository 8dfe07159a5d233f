#pragma once
// TGraphic: a picture as loaded, in its own format. It keeps the bytes it was loaded
// from (so saving gives them back unchanged) and its own size in pixels; decoding
// happens only to draw it. A metafile, or a picture that Qt refuses to decode (damaged,
// or past Qt's allocation limit), is drawn as a framed box of its stated size.
//
// A bitmap without bytes stands for a picture whose bytes never came (a paste whose
// picture could not be loaded): white, framed in red, "?!" written in red at 2,2, at
// its own size. It holds no pixels: it is drawn straight onto the painter, scaled as a
// bitmap would be, and its pixels are made only when asked for (writing it as a file
// or as another format), so that a stated size of any magnitude costs what a small
// one does.

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include <QImage>
#include <QPainter>

#include "platform/rtl/Exception.h"

namespace plat {

enum class TGraphicFormat : std::uint8_t { gfBitmap, gfJPEG, gfGIF, gfPNG, gfIcon, gfEMF, gfWMF };
constexpr int GraphicFormatCount = 7;

// A picture that cannot be loaded or encoded.
class EInvalidGraphic : public Exception {
public:
  using Exception::Exception;
};

class TGraphic {
public:
  // Takes bytes as stored beside their format and size; nothing is decoded.
  TGraphic(TGraphicFormat Format, std::vector<std::uint8_t> Bytes, int Width, int Height);
  // The same for bytes that lie inside a larger buffer, which Owner keeps alive for as
  // long as the picture or a copy of it lives: nothing is copied.
  TGraphic(TGraphicFormat Format, std::shared_ptr<const void> Owner, std::span<const std::uint8_t> Bytes, int Width,
           int Height);

  // Reads a file whose extension names the format (bmp, jpg, jpeg, jpe, gif, png, ico,
  // emf, wmf) and finds its size; raises EInvalidGraphic
  // "Не удалось загрузить картинку \"<file>\"" otherwise.
  static TGraphic LoadFromFile(const std::string& FileName);
  // The same for bytes in memory; Source names them in the error.
  static TGraphic LoadFromBytes(TGraphicFormat Format, std::vector<std::uint8_t> Bytes,
                                const std::string& Source);
  // The format that a file name's extension names, in any letter case; none for
  // another extension.
  static std::optional<TGraphicFormat> FormatOfFileName(const std::string& FileName);
  // A JPEG of Image laid on white (JPEG keeps no transparency).
  static TGraphic EncodeJpeg(const QImage& Image, int Quality, bool Progressive);
  // The picture of Width x Height pixels whose bytes never came.
  static TGraphic Placeholder(int Width, int Height);

  TGraphicFormat Format() const { return FFormat; }
  std::span<const std::uint8_t> Bytes() const { return FBytes; }
  int Width() const { return FWidth; }
  int Height() const { return FHeight; }
  bool IsMetafile() const;
  bool IsPlaceholder() const;

  // Writes the bytes beside FileName, syncs them and renames them over it; a
  // placeholder is written as the bitmap file of its pixels.
  void SaveToFile(const std::string& FileName) const;

  // The decoded picture (a placeholder's pixels); a null image for a metafile or a
  // picture Qt refuses, and for pixels past Qt's allocation limit.
  const QImage& Image() const;
  // Draws into Target, scaled by the painter (no scaled copy is made).
  void Draw(QPainter& Painter, const QRectF& Target) const;

  // A JPEG of the picture drawn at its own size on white.
  TGraphic MakeJpeg(int Quality, bool Progressive) const;

  bool operator==(const TGraphic& Other) const;

private:
  // The JPEG of an image without transparency.
  static TGraphic WriteJpeg(const QImage& Opaque, int Quality, bool Progressive);
  // The same for an image that drawing on white leaves as it is: its pixels are
  // encoded without drawing them onto a canvas first.
  static TGraphic WriteOpaqueJpeg(const QImage& Opaque, int Quality, bool Progressive);

  TGraphicFormat FFormat;
  // What keeps FBytes alive: the picture's own vector, or the buffer it was read from.
  std::shared_ptr<const void> FOwner;
  std::span<const std::uint8_t> FBytes;
  int FWidth;
  int FHeight;
  mutable std::optional<QImage> FDecoded;
};

}  // namespace plat
