/*
 * Turns the address of a pasted picture into a graphic, from the cache, the web or a local file,
 * with a placeholder when that fails. A request tries the cache first, then the time limit of the
 * paste under way, and only then loads. A paste registers itself with its owner while it lives,
 * which is how requests find its deadline and its stop check; without one, a request has just its
 * own limit.
 */
#include "app/bookwindow/PastedPictures.h"

#include <QUrl>

#include <algorithm>

#include "platform/os/Clock.h"

namespace larderix {
namespace {

constexpr int kPlaceholderSize = 23;
constexpr int kPastedJpegQuality = 85;

bool IsWebAddress(const QString& Address) {
  return Address.startsWith(QLatin1String("http://"), Qt::CaseInsensitive) ||
         Address.startsWith(QLatin1String("https://"), Qt::CaseInsensitive);
}

std::vector<std::uint8_t> Bytes(const QByteArray& Data) { return std::vector<std::uint8_t>(Data.begin(), Data.end()); }

}  // namespace

std::shared_ptr<const plat::TGraphic> TDownloadedImages::Find(const std::u16string& Address) const {
  const auto found = FPictures.find(QString::fromStdU16String(Address).toCaseFolded());
  return found == FPictures.end() ? nullptr : found->second;
}

void TDownloadedImages::Add(const std::u16string& Address, std::shared_ptr<const plat::TGraphic> Picture) {
  // The key must be folded exactly as in Find, or the entry would never be found. emplace leaves
  // an existing entry alone.
  FPictures.emplace(QString::fromStdU16String(Address).toCaseFolded(), std::move(Picture));
}

// The deadline is fixed here, so time spent between requests counts too. Stopped and Fetching must
// both be callable, as they are called without a test. The owner must outlive the paste, and holds
// one paste at a time.
TPastedPictures::TPaste::TPaste(TPastedPictures& Pictures, std::function<bool()> Stopped, TShowStatus Fetching)
    : FPictures(Pictures),
      FDeadline(plat::Clock().TickCount() + kPasteMS),
      FStopped(std::move(Stopped)),
      FFetching(std::move(Fetching)) {
  FPictures.FPaste = this;
}

TPastedPictures::TPaste::~TPaste() { FPictures.FPaste = nullptr; }

bool TPastedPictures::TPaste::Over() const { return FStopped() || plat::Clock().TickCount() >= FDeadline; }

plat::THttpWaitLimit TPastedPictures::TPaste::RequestLimit() const {
  // The earlier end wins: a request starting 20 s into a paste would run to 35 s by its own limit,
  // but is cut at 30 s.
  return {std::min(plat::Clock().TickCount() + kRequestMS, FDeadline), FStopped};
}

plat::THttpWaitLimit TPastedPictures::RequestLimit() const {
  return FPaste ? FPaste->RequestLimit() : plat::THttpWaitLimit{plat::Clock().TickCount() + kRequestMS, {}};
}

std::shared_ptr<const plat::TGraphic> TPastedPictures::Request(const std::u16string& BasePath,
                                                               const std::u16string& Source, int Width, int Height) {
  // Any colon marks a complete address, so "C:\a.bmp" is taken as it stands while "img/a.png" is
  // appended to BasePath with no separator added.
  const std::u16string address = Source.find(u':') != std::u16string::npos ? Source : BasePath + Source;
  // Looked up before the time check, so pictures already kept still appear after the paste has run
  // out of time.
  if (auto cached = DownloadedImages.Find(address)) return cached;
  if (FPaste && FPaste->Over()) return std::make_shared<const plat::TGraphic>(PlaceholderPicture(Width, Height));
  const std::string fetching = "Скачивается " + QString::fromStdU16String(address).toStdString();
  FStatus(fetching);
  if (FPaste) FPaste->Fetching()(fetching);
  std::shared_ptr<const plat::TGraphic> picture;
  try {
    picture = std::make_shared<const plat::TGraphic>(Load(address, RequestLimit()));
    DownloadedImages.Add(address, picture);
  } catch (const std::exception&) {
    // Whatever went wrong, the paste goes on with a placeholder in its place. A
    // request the paste's end cut short is not the address's failure: it is not kept.
    picture = std::make_shared<const plat::TGraphic>(PlaceholderPicture(Width, Height));
    if (!FPaste || !FPaste->Over()) DownloadedImages.Add(address, picture);
  }
  FStatus("");
  return picture;
}

plat::TGraphic TPastedPictures::Load(const std::u16string& Address, const plat::THttpWaitLimit& Limit) {
  const QString address = QString::fromStdU16String(Address);
  if (!IsWebAddress(address)) return plat::TGraphic::LoadFromFile(address.toStdString());
  // The extension of the path tells the kind; a query after it does not count.
  const std::string path = QUrl(address).path().toStdString();
  // Settled before the download, so an address of unknown kind fails without a network request.
  const std::optional<plat::TGraphicFormat> format = plat::TGraphic::FormatOfFileName(path);
  if (!format) throw plat::EInvalidGraphic("Неизвестный вид картинки: " + address.toStdString());
  return plat::TGraphic::LoadFromBytes(*format, Bytes(FGet(address.toStdString(), Limit)), address.toStdString());
}

plat::TGraphic PlaceholderPicture(int Width, int Height) {
  // Each side falls back on its own: 100 x 0 gives 100 x 23.
  return plat::TGraphic::Placeholder(Width > 0 ? Width : kPlaceholderSize, Height > 0 ? Height : kPlaceholderSize);
}

plat::TGraphic PastedBitmapPicture(const QImage& Bitmap) {
  return plat::TGraphic::EncodeJpeg(Bitmap, kPastedJpegQuality, true);
}

}  // namespace larderix
