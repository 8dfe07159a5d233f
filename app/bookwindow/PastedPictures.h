#pragma once
// The pictures an HTML paste asks for, and the picture a pasted bitmap becomes.
//
// TPastedPictures answers the HTML importer's picture requests of one book window.
// Web addresses (http and https) are fetched through the caller's HTTP GET and
// decoded in memory, their kind told by the address's extension; other addresses are
// read as local picture files. Whatever fails gives a placeholder. Every answer, the
// placeholders among them, is kept under its address for as long as the window lives,
// so that an address is asked for once however often it is pasted.

#include <QByteArray>
#include <QImage>
#include <QString>

#include <functional>
#include <map>
#include <optional>
#include <memory>
#include <string>

#include "platform/richtext/Graphic.h"

namespace larderix {

// The pictures already fetched, by address without regard to case. Duplicates are
// ignored: the first picture of an address stays.
class TDownloadedImages {
public:
  std::shared_ptr<const plat::TGraphic> Find(const std::u16string& Address) const;
  void Add(const std::u16string& Address, std::shared_ptr<const plat::TGraphic> Picture);
  int Count() const { return int(FPictures.size()); }

private:
  std::map<QString, std::shared_ptr<const plat::TGraphic>> FPictures;
};

class TPastedPictures {
public:
  // Get answers the body of a web address or raises; Status shows a text (UTF-8) in
  // the main window's status line (an empty one clears it).
  using THttpGet = std::function<QByteArray(const std::string& Url)>;
  using TShowStatus = std::function<void(const std::string& Text)>;

  TPastedPictures(THttpGet Get, TShowStatus Status) : FGet(std::move(Get)), FStatus(std::move(Status)) {}

  // The picture for an <img> whose source is Source (taken after BasePath when it
  // holds no ":"), stated Width x Height (0 when not stated). Never raises.
  std::shared_ptr<const plat::TGraphic> Request(const std::u16string& BasePath, const std::u16string& Source,
                                                int Width, int Height);

  TDownloadedImages DownloadedImages;

private:
  plat::TGraphic Load(const std::u16string& Address);

  THttpGet FGet;
  TShowStatus FStatus;
};

// The picture of a failed request: Width x Height (23 for a size of 0), white, framed
// in red, "?!" written in red at 2,2.
plat::TGraphic PlaceholderPicture(int Width, int Height);

// A pasted bitmap as it is inserted: a progressive JPEG of quality 85.
plat::TGraphic PastedBitmapPicture(const QImage& Bitmap);

}  // namespace larderix
