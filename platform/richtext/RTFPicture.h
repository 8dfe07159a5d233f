#pragma once
// The pictures of RTF's \pict groups: their kind and stated sizes, and the TGraphic
// made from their bytes. A Windows metafile that only wraps one bitmap (as older
// Windows editors store pasted pictures) gives that bitmap.

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/richtext/Graphic.h"

namespace plat {

enum class TRTFPictureKind : std::uint8_t { None, PNG, JPEG, EMF, WMF, DIB, DDB };

struct TRTFPictureInfo {
  TRTFPictureKind Kind = TRTFPictureKind::None;
  int Width = 0;  // \picw, \pich: pixels for bitmaps, hundredths of a millimetre for metafiles
  int Height = 0;
  int GoalWidth = 0;  // \picwgoal, \pichgoal: twips
  int GoalHeight = 0;
  int ScaleX = 100;  // percent
  int ScaleY = 100;
  int BitsPerPixel = 1;  // \wbmbitspixel of a device-dependent bitmap
  int WidthBytes = 0;    // \wbmwidthbytes
};

// The picture, or null when its bytes are not a picture of the stated kind.
std::shared_ptr<const TGraphic> MakeRTFGraphic(const TRTFPictureInfo& Picture, std::vector<std::uint8_t> Bytes);

// The size the picture is shown at, in pixels; 0 x 0 when that is its own size.
void RTFDisplaySize(const TRTFPictureInfo& Picture, const TGraphic& Graphic, int& Width, int& Height);

// A bitmap file of a device-independent bitmap (header, colours, bits); empty when the
// header is not one.
std::vector<std::uint8_t> BitmapFileOfDIB(const std::uint8_t* DIB, std::size_t Size);

}  // namespace plat
