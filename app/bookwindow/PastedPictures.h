#pragma once
// The pictures an HTML paste asks for, and the picture a pasted bitmap becomes.
//
// TPastedPictures answers the HTML importer's picture requests of one book window.
// Web addresses (http and https) are fetched through the caller's HTTP GET and
// decoded in memory, their kind told by the address's extension; other addresses are
// read as local picture files. Whatever fails gives a placeholder. Every answer, the
// placeholders among them, is kept under its address for as long as the window lives,
// so that an address is asked for once however often it is pasted.
//
// A server that accepts and never answers must not hold the editor: each request
// waits at most 15 s and a whole paste 30 s, and the user may stop the paste. Once the
// paste's time is up or it was stopped, every picture not yet fetched is a placeholder
// at once; those are not kept, so that a later paste asks for them again.

#include <QByteArray>
#include <QImage>
#include <QString>

#include <functional>
#include <map>
#include <optional>
#include <memory>
#include <string>

#include "platform/net/HttpClient.h"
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
  // Get answers the body of a web address, waiting no longer than Limit says, or
  // raises; Status shows a text (UTF-8) in the main window's status line (an empty one
  // clears it).
  using THttpGet = std::function<QByteArray(const std::string& Url, const plat::THttpWaitLimit& Limit)>;
  using TShowStatus = std::function<void(const std::string& Text)>;

  static constexpr std::uint64_t kRequestMS = 15000;
  static constexpr std::uint64_t kPasteMS = 30000;

  TPastedPictures(THttpGet Get, TShowStatus Status) : FGet(std::move(Get)), FStatus(std::move(Status)) {}

  // One paste, while it lives: its requests end by the paste's time or when Stopped
  // answers true, and each address fetched is told to Fetching ("Скачивается " and the
  // address).
  class TPaste {
  public:
    TPaste(TPastedPictures& Pictures, std::function<bool()> Stopped, TShowStatus Fetching);
    ~TPaste();
    TPaste(const TPaste&) = delete;
    TPaste& operator=(const TPaste&) = delete;

    // Whether the paste's time is up or it was stopped.
    bool Over() const;
    // The limit of a request that starts now.
    plat::THttpWaitLimit RequestLimit() const;
    const TShowStatus& Fetching() const { return FFetching; }

  private:
    TPastedPictures& FPictures;
    std::uint64_t FDeadline;
    std::function<bool()> FStopped;
    TShowStatus FFetching;
  };

  // The picture for an <img> whose source is Source (taken after BasePath when it
  // holds no ":"), stated Width x Height (0 when not stated). Never raises.
  std::shared_ptr<const plat::TGraphic> Request(const std::u16string& BasePath, const std::u16string& Source,
                                                int Width, int Height);

  TDownloadedImages DownloadedImages;

private:
  plat::TGraphic Load(const std::u16string& Address, const plat::THttpWaitLimit& Limit);
  plat::THttpWaitLimit RequestLimit() const;

  THttpGet FGet;
  TShowStatus FStatus;
  // The paste under way, if any.
  TPaste* FPaste = nullptr;
};

// The picture of a failed request: Width x Height (23 for a size of 0), white, framed
// in red, "?!" written in red at 2,2; a bitmap that holds no pixels until they are
// asked for (see TGraphic).
plat::TGraphic PlaceholderPicture(int Width, int Height);

// A pasted bitmap as it is inserted: a progressive JPEG of quality 85.
plat::TGraphic PastedBitmapPicture(const QImage& Bitmap);

}  // namespace larderix
