/*
 * Loads pictures, keeps their original bytes, and draws, saves or re-encodes them as JPEG. Loading
 * takes the format from the caller or the file extension, then finds the size through Qt's reader
 * or, for metafiles, from the header. Pixels come into being in Image(), which caches them for
 * Draw and MakeJpeg; placeholders are painted by one shared routine, whether onto a painter or
 * into an image. Both JPEG entry points either pass opaque pixels straight on or lay the picture
 * on a white canvas, and both end in WriteJpeg.
 */
#include "platform/richtext/Graphic.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>

#include <QBuffer>
#include <QImageReader>
#include <QImageWriter>

#include "platform/os/ReplaceFile.h"
#include "platform/rtl/Format.h"

namespace plat {
namespace {

struct TFormatName {
  const char* Extension;
  TGraphicFormat Format;
};

// Extensions stand here in lower case and without the dot, the form FormatOfFileName compares
// with; an upper-case entry would never match.
constexpr TFormatName FileExtensions[] = {
    {"bmp", TGraphicFormat::gfBitmap}, {"jpg", TGraphicFormat::gfJPEG},
    {"jpeg", TGraphicFormat::gfJPEG},  {"jpe", TGraphicFormat::gfJPEG},
    {"gif", TGraphicFormat::gfGIF},    {"png", TGraphicFormat::gfPNG},
    {"ico", TGraphicFormat::gfIcon},   {"emf", TGraphicFormat::gfEMF},
    {"wmf", TGraphicFormat::gfWMF},
};

// A null result marks the metafile formats, which Qt does not decode here: LoadFromBytes then
// reads the header itself and Image() gives a null image.
const char* QtFormatName(TGraphicFormat Format) {
  switch (Format) {
    case TGraphicFormat::gfBitmap: return "bmp";
    case TGraphicFormat::gfJPEG: return "jpeg";
    case TGraphicFormat::gfGIF: return "gif";
    case TGraphicFormat::gfPNG: return "png";
    case TGraphicFormat::gfIcon: return "ico";
    default: return nullptr;
  }
}

EInvalidGraphic LoadError(const std::string& Source) {
  return EInvalidGraphic(plat::Format("Не удалось загрузить картинку \"%s\"", {Source}));
}

// The caller checks that at + 3 lies inside b. The top byte is made unsigned before the shift,
// since an int shifted by 24 could run into its sign bit.
std::int32_t LittleEndian32(std::span<const std::uint8_t> b, std::size_t at) {
  return static_cast<std::int32_t>(b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) |
                                   (std::uint32_t(b[at + 3]) << 24));
}
std::int16_t LittleEndian16(std::span<const std::uint8_t> b, std::size_t at) {
  return static_cast<std::int16_t>(b[at] | (b[at + 1] << 8));
}

// The size a metafile states in its header, in pixels at 96 per inch: the frame of an
// enhanced metafile (hundredths of a millimetre), the box of a placeable metafile.
std::optional<QSize> MetafileSize(TGraphicFormat Format, std::span<const std::uint8_t> b) {
  if (Format == TGraphicFormat::gfEMF) {
    // 44 bytes reach through the signature at 40..43, so the frame fields at 24..39 are covered by
    // the same check.
    if (b.size() < 44 || LittleEndian32(b, 0) != 1 || std::memcmp(&b[40], " EMF", 4) != 0)
      return std::nullopt;
    // Widened before subtracting: the difference of two extreme 32-bit coordinates does not fit in
    // 32 bits.
    std::int64_t w = std::int64_t(LittleEndian32(b, 32)) - LittleEndian32(b, 24);
    std::int64_t h = std::int64_t(LittleEndian32(b, 36)) - LittleEndian32(b, 28);
    if (w < 0 || h < 0) return std::nullopt;
    // An inch is 2540 hundredths of a millimetre, and adding half of that rounds to the nearest
    // pixel: a width of 1000 gives 97270 / 2540 = 38, where plain division would give 37. Larger
    // results stop at INT32_MAX.
    return QSize(int(std::min<std::int64_t>((w * 96 + 1270) / 2540, INT32_MAX)),
                 int(std::min<std::int64_t>((h * 96 + 1270) / 2540, INT32_MAX)));
  }
  if (b.size() < 22 || static_cast<std::uint32_t>(LittleEndian32(b, 0)) != 0x9AC6CDD7u)
    return std::nullopt;
  // The units per inch are read as unsigned and must not be 0, as they divide below. A box 2880
  // units wide at 1440 per inch gives 2880 * 96 / 1440 = 192 pixels; fractions are dropped.
  int inch = static_cast<std::uint16_t>(LittleEndian16(b, 14));
  int w = LittleEndian16(b, 10) - LittleEndian16(b, 6);
  int h = LittleEndian16(b, 12) - LittleEndian16(b, 8);
  if (inch == 0 || w < 0 || h < 0) return std::nullopt;
  return QSize(w * 96 / inch, h * 96 / inch);
}

// Whether drawing Image at its own size on white gives its own pixels: an opaque
// picture of a form whose colours convert exactly to 32 bits.
bool DrawsAsItself(const QImage& Image) {
  // An indexed or one-bit image can still have transparent entries in its colour table, so the
  // alpha check is needed besides the format. Formats not listed take the slower way over a white
  // canvas.
  switch (Image.format()) {
    case QImage::Format_RGB32:
    case QImage::Format_RGB888:
    case QImage::Format_Indexed8:
    case QImage::Format_Mono:
    case QImage::Format_MonoLSB: return !Image.hasAlphaChannel();
    default: return false;
  }
}

QByteArray AsByteArray(std::span<const std::uint8_t> Bytes) {
  // fromRawData does not copy: the bytes must outlive the array and whatever still reads through
  // it.
  return QByteArray::fromRawData(reinterpret_cast<const char*>(Bytes.data()),
                                 static_cast<qsizetype>(Bytes.size()));
}

// Whether Width x Height pixels of 32 bits are within the limit Qt's readers keep to.
bool WithinAllocationLimit(int Width, int Height) {
  // The limit is in megabytes. With a limit of 256, 8192 x 8192 pixels take exactly 268435456
  // bytes and pass, while one more row is refused.
  return Width > 0 && Height > 0 &&
         std::int64_t(Width) * Height * 4 <= std::int64_t(QImageReader::allocationLimit()) * 1024 * 1024;
}

// The placeholder's look in its own pixels, from 0,0 to Width,Height. The frame is
// filled as the pixel rows and columns a one-pixel pen gives a bitmap, so that a
// scaled painter draws it as the scaled bitmap would look.
void PaintPlaceholder(QPainter& Painter, int Width, int Height) {
  const QColor red(Qt::red);
  Painter.fillRect(QRectF(0, 0, Width, Height), Qt::white);
  Painter.fillRect(QRectF(0, 0, Width, 1), red);
  Painter.fillRect(QRectF(0, Height - 1, Width, 1), red);
  Painter.fillRect(QRectF(0, 0, 1, Height), red);
  Painter.fillRect(QRectF(Width - 1, 0, 1, Height), red);
  Painter.setPen(red);
  // TextDontClip lets the mark run past the rectangle when the picture is smaller than the text.
  Painter.drawText(QRect(2, 2, Width, Height), Qt::AlignLeft | Qt::AlignTop | Qt::TextDontClip, QStringLiteral("?!"));
}

QImage PlaceholderImage(int Width, int Height) {
  // The null image returned here is what makes SaveToFile report an error for a placeholder too
  // large to hold.
  if (!WithinAllocationLimit(Width, Height)) return QImage();
  QImage image(Width, Height, QImage::Format_RGB32);
  QPainter painter(&image);
  PaintPlaceholder(painter, Width, Height);
  return image;
}

}  // namespace

TGraphic::TGraphic(TGraphicFormat Format, std::vector<std::uint8_t> Bytes, int Width, int Height)
    : FFormat(Format), FWidth(Width), FHeight(Height) {
  // The vector moves into shared ownership and FBytes views it there. Copies of the picture share
  // the same vector, so their views stay valid without copying bytes. The view must be taken
  // before owned is moved away.
  auto owned = std::make_shared<const std::vector<std::uint8_t>>(std::move(Bytes));
  FBytes = *owned;
  FOwner = std::move(owned);
}

TGraphic::TGraphic(TGraphicFormat Format, std::shared_ptr<const void> Owner, std::span<const std::uint8_t> Bytes,
                   int Width, int Height)
    : FFormat(Format), FOwner(std::move(Owner)), FBytes(Bytes), FWidth(Width), FHeight(Height) {}

std::optional<TGraphicFormat> TGraphic::FormatOfFileName(const std::string& FileName) {
  // Without a dot rfind gives npos, which min turns into the name's length, so the extension is
  // empty and nothing matches. "photo.JPG" gives ".JPG", then ".jpg", and is compared as "jpg".
  std::string extension = FileName.substr(std::min(FileName.rfind('.'), FileName.size()));
  // tolower is defined only for unsigned char values and EOF, so the bytes of a non-ASCII name
  // must not reach it as negative chars.
  std::transform(extension.begin(), extension.end(), extension.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  const auto* known = std::find_if(std::begin(FileExtensions), std::end(FileExtensions),
                                   [&](const TFormatName& f) { return extension.size() > 1 && extension.substr(1) == f.Extension; });
  if (known == std::end(FileExtensions)) return std::nullopt;
  return known->Format;
}

TGraphic TGraphic::LoadFromFile(const std::string& FileName) {
  const std::optional<TGraphicFormat> format = FormatOfFileName(FileName);
  std::ifstream file(FileName, std::ios::binary);
  if (!format || !file) throw LoadError(FileName);
  std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  // Reaching the end sets eofbit and is normal; badbit means that the read itself broke off and
  // the bytes are incomplete.
  if (file.bad()) throw LoadError(FileName);
  return LoadFromBytes(*format, std::move(bytes), FileName);
}

TGraphic TGraphic::LoadFromBytes(TGraphicFormat Format, std::vector<std::uint8_t> Bytes,
                                 const std::string& Source) {
  if (const char* qtFormat = QtFormatName(Format)) {
    // data only views Bytes, so Bytes may be moved into the result only after the reader has read
    // for the last time.
    QByteArray data = AsByteArray(Bytes);
    QBuffer buffer(&data);
    QImageReader reader(&buffer, qtFormat);
    if (!reader.canRead()) throw LoadError(Source);
    // Some formats (icons) state no size before they are decoded.
    QSize size = reader.size();
    if (!size.isValid()) size = reader.read().size();
    if (!size.isValid()) throw LoadError(Source);
    return TGraphic(Format, std::move(Bytes), size.width(), size.height());
  }
  std::optional<QSize> size = MetafileSize(Format, Bytes);
  if (!size) throw LoadError(Source);
  return TGraphic(Format, std::move(Bytes), size->width(), size->height());
}

TGraphic TGraphic::Placeholder(int Width, int Height) {
  return TGraphic(TGraphicFormat::gfBitmap, std::vector<std::uint8_t>(), Width, Height);
}

bool TGraphic::IsMetafile() const {
  return FFormat == TGraphicFormat::gfEMF || FFormat == TGraphicFormat::gfWMF;
}

// The empty byte range is the whole mark of a placeholder: a gfBitmap built from stored data with
// no bytes counts as one too.
bool TGraphic::IsPlaceholder() const { return FFormat == TGraphicFormat::gfBitmap && FBytes.empty(); }

void TGraphic::SaveToFile(const std::string& FileName) const {
  // Declared outside the branch because bytes may view it until ReplaceFile has written them.
  QByteArray bitmap;
  std::span<const std::uint8_t> bytes = FBytes;
  if (IsPlaceholder()) {
    QBuffer buffer(&bitmap);
    buffer.open(QIODevice::WriteOnly);
    if (!Image().save(&buffer, "BMP"))
      throw EInvalidGraphic(plat::Format("Не удалось записать картинку \"%s\"", {FileName}));
    bytes = std::span(reinterpret_cast<const std::uint8_t*>(bitmap.constData()), std::size_t(bitmap.size()));
  }
  TSysResult result = ReplaceFile(FileName, bytes);
  if (!result.Ok())
    throw EInvalidGraphic(plat::Format("Не удалось записать картинку \"%s\": %s", {FileName, result.ErrorMessage()}));
}

const QImage& TGraphic::Image() const {
  // The result is cached even when it is null, so a picture Qt refuses is not decoded again at
  // each drawing. This const method therefore writes to the object, and the reference it returns
  // lives no longer than the object.
  if (!FDecoded) {
    const char* qtFormat = QtFormatName(FFormat);
    if (IsPlaceholder())
      FDecoded = PlaceholderImage(FWidth, FHeight);
    else
      FDecoded = qtFormat ? QImage::fromData(AsByteArray(FBytes), qtFormat) : QImage();
  }
  return *FDecoded;
}

void TGraphic::Draw(QPainter& Painter, const QRectF& Target) const {
  // The size check guards the divisions below; a placeholder with a zero side goes on to the grey
  // box, as its image is null.
  if (IsPlaceholder() && FWidth > 0 && FHeight > 0) {
    Painter.save();
    Painter.translate(Target.topLeft());
    // A 200 x 100 placeholder drawn into 100 x 50 gets a scale of 0.5, and the frame and text
    // shrink with it.
    Painter.scale(Target.width() / FWidth, Target.height() / FHeight);
    PaintPlaceholder(Painter, FWidth, FHeight);
    Painter.restore();
    return;
  }
  const QImage& image = Image();
  if (!image.isNull()) {
    Painter.drawImage(Target, image);
    return;
  }
  Painter.save();
  // A pen of width 0 is cosmetic: it stays one device pixel wide however the painter is scaled.
  Painter.setPen(QPen(Qt::gray, 0));
  Painter.setBrush(Qt::NoBrush);
  // The outline of a rectangle falls one pixel beyond its width and height, so it is drawn one
  // smaller to stay inside Target.
  Painter.drawRect(Target.adjusted(0, 0, -1, -1));
  Painter.restore();
}

TGraphic TGraphic::MakeJpeg(int Quality, bool Progressive) const {
  // Checked before Image() and the canvas, since the stated size need not come from decoded pixels
  // and may be huge, zero or negative.
  if (!WithinAllocationLimit(FWidth, FHeight))
    throw EInvalidGraphic(plat::Format("Картинку размером %dx%d нельзя сохранить в JPEG", {FWidth, FHeight}));
  const QImage& image = Image();
  // The stated size can differ from the decoded one when the picture was built from stored values;
  // the canvas way then scales it to the stated size.
  if (image.size() == QSize(FWidth, FHeight) && DrawsAsItself(image)) return WriteOpaqueJpeg(image, Quality, Progressive);
  QImage canvas(FWidth, FHeight, QImage::Format_RGB32);
  canvas.fill(Qt::white);
  {
    // The inner block ends the painter before the canvas is encoded.
    QPainter painter(&canvas);
    Draw(painter, QRectF(0, 0, FWidth, FHeight));
  }
  return WriteJpeg(canvas, Quality, Progressive);
}

TGraphic TGraphic::EncodeJpeg(const QImage& Image, int Quality, bool Progressive) {
  if (Image.isNull()) throw EInvalidGraphic("Пустую картинку нельзя сохранить в JPEG");
  if (DrawsAsItself(Image)) return WriteOpaqueJpeg(Image, Quality, Progressive);
  QImage canvas(Image.size(), QImage::Format_RGB32);
  // A new QImage has undefined pixels, and transparent parts of Image let this white show through.
  canvas.fill(Qt::white);
  {
    QPainter painter(&canvas);
    painter.drawImage(0, 0, Image);
  }
  return WriteJpeg(canvas, Quality, Progressive);
}

TGraphic TGraphic::WriteOpaqueJpeg(const QImage& Opaque, int Quality, bool Progressive) {
  // canvas below borrows these pixels without owning them, so this image must stay alive until
  // WriteJpeg has returned.
  const QImage pixels = Opaque.convertToFormat(QImage::Format_RGB32);
  // A canvas over the same pixels with a new image's resolution and no text or colour
  // space, as the canvas drawn on has: the writer puts those into the file.
  const QImage canvas(pixels.constBits(), pixels.width(), pixels.height(), pixels.bytesPerLine(),
                      QImage::Format_RGB32);
  return WriteJpeg(canvas, Quality, Progressive);
}

TGraphic TGraphic::WriteJpeg(const QImage& Opaque, int Quality, bool Progressive) {
  QByteArray jpeg;
  QBuffer buffer(&jpeg);
  buffer.open(QIODevice::WriteOnly);
  QImageWriter writer(&buffer, "jpeg");
  writer.setQuality(Quality);
  writer.setProgressiveScanWrite(Progressive);
  if (!writer.write(Opaque))
    throw EInvalidGraphic(plat::Format("Не удалось сделать JPEG: %s", {writer.errorString().toStdString()}));
  // The result takes its size from the encoded image and holds its own copy of the bytes, as jpeg
  // ends with this call.
  return TGraphic(TGraphicFormat::gfJPEG, std::vector<std::uint8_t>(jpeg.begin(), jpeg.end()), Opaque.width(),
                  Opaque.height());
}

// Compares the encoded bytes, not the pixels: the same image saved at two qualities is unequal,
// while equal bytes in different buffers are equal. Whether either side has been decoded plays no
// part, and placeholders are equal when their sizes are.
bool TGraphic::operator==(const TGraphic& Other) const {
  return FFormat == Other.FFormat && FWidth == Other.FWidth && FHeight == Other.FHeight &&
         std::ranges::equal(FBytes, Other.FBytes);
}

}  // namespace plat
