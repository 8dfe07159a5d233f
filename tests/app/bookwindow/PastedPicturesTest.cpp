// The pictures an HTML paste asks for, fetched from a server on 127.0.0.1 through the
// application's HTTP client: what each kind of answer gives, one request per address
// however often it is pasted, the status line, no file made; and the JPEG a pasted
// bitmap becomes.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>

#include <fstream>
#include <string>
#include <vector>

#include "app/bookwindow/PastedPictures.h"
#include "platform/net/HttpClient.h"
#include "tests/platform/net/LocalHttpServer.h"
#include "tests/support/TempDir.h"

namespace larderix::test {
namespace {

using qdb::test::HttpAnswer;

QByteArray Png(int Width, int Height) {
  QImage image(Width, Height, QImage::Format_RGB32);
  image.fill(Qt::darkGreen);
  QByteArray png;
  QBuffer buffer(&png);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  return png;
}

// A book window's side of the requests: the real client with a short timeout, the
// status texts it showed and the addresses it asked the client for.
// The client keeps its default limit, which a request that succeeds never meets, even
// on a loaded machine; a test that waits for a timeout sets a short one.
struct TPasteDesk {
  plat::THttpClient Client;
  std::vector<std::string> Status;
  std::vector<std::string> Fetched;
  TPastedPictures Pictures{[this](const std::string& Url, const plat::THttpWaitLimit&) {
                             Fetched.push_back(Url);
                             return Client.Get(Url);
                           },
                           [this](const std::string& Text) { Status.push_back(Text); }};
};

std::u16string U16(const std::string& Text) { return QString::fromStdString(Text).toStdU16String(); }

void ExpectPlaceholder(const plat::TGraphic& Picture, int Width, int Height) {
  EXPECT_EQ(Picture.Format(), plat::TGraphicFormat::gfBitmap);
  ASSERT_EQ(Picture.Width(), Width);
  ASSERT_EQ(Picture.Height(), Height);
  const QImage& image = Picture.Image();
  ASSERT_EQ(image.size(), QSize(Width, Height));
  const QRgb red = qRgb(255, 0, 0);
  for (const QPoint corner : {QPoint(0, 0), QPoint(Width - 1, 0), QPoint(0, Height - 1), QPoint(Width - 1, Height - 1)})
    EXPECT_EQ(image.pixel(corner), red) << corner.x() << "," << corner.y();
  EXPECT_EQ(image.pixel(1, 1), qRgb(255, 255, 255));
  int redInside = 0;  // the "?!" near the top left corner
  for (int y = 2; y < std::min(Height - 1, 16); ++y)
    for (int x = 2; x < std::min(Width - 1, 16); ++x) redInside += qRed(image.pixel(x, y)) > 200 && qGreen(image.pixel(x, y)) < 100;
  EXPECT_GT(redInside, 0);
}

TEST(PastedPicturesTest, EveryFailedAddressGivesAPlaceholderOfTheStatedSize) {
  qdb::test::LocalHttpServer server;
  server.Answer("/missing.png", HttpAnswer("404 Not Found", "", "no such picture"));
  server.Answer("/moved.png", HttpAnswer("302 Found", "Location: /picture.png\r\n", ""));
  server.Answer("/text.png", HttpAnswer("200 OK", "Content-Type: image/png\r\n", "this is no picture"));
  server.Answer("/picture.txt", HttpAnswer("200 OK", "", Png(5, 5)));
  struct TCase {
    std::string Source;
    int Width, Height;
    int ExpectedWidth, ExpectedHeight;
  };
  const TCase cases[] = {
      {server.Url("/missing.png"), 40, 12, 40, 12},
      {server.Url("/moved.png"), 0, 0, 23, 23},
      {server.Url("/stalled.png"), 30, 0, 30, 23},
      {server.Url("/text.png"), 0, 17, 23, 17},
      {server.Url("/picture.txt"), 8, 8, 8, 8},     // a picture, but the address names no kind
      {"relative/picture.png", 0, 0, 23, 23},        // no base, no such local file
      {"ftp://127.0.0.1/picture.png", 0, 0, 23, 23},  // another scheme is a local path
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Source);
    TPasteDesk desk;
    desk.Client.SetTimeout(300);  // the stalled address ends by it; the others fail at once
    const auto picture = desk.Pictures.Request(u"", U16(c.Source), c.Width, c.Height);
    ASSERT_TRUE(picture);
    ExpectPlaceholder(*picture, c.ExpectedWidth, c.ExpectedHeight);
    EXPECT_EQ(desk.Status, (std::vector<std::string>{"Скачивается " + c.Source, ""}));
  }
}

TEST(PastedPicturesTest, APictureIsFetchedOnceAndDecodedWithoutAnyFile) {
  qdb::test::TempDir temporary;
  temporary.UseAsTemporaryFolder();
  qdb::test::LocalHttpServer server;
  const QByteArray png = Png(7, 5);
  server.Answer("/dir/picture.png", HttpAnswer("200 OK", "Content-Type: image/png\r\n", png));
  server.Answer("/photo.PNG?size=big", HttpAnswer("200 OK", "", png));
  server.Answer("/missing.gif", HttpAnswer("404 Not Found", "", ""));
  TPasteDesk desk;
  const std::u16string base = U16(server.Url("/dir/"));
  // Two pastes of the same three pictures, the second in other letter cases.
  for (int paste = 0; paste < 2; ++paste) {
    SCOPED_TRACE(paste);
    const auto relative = desk.Pictures.Request(base, paste ? u"PICTURE.png" : u"picture.png", 0, 0);
    const auto query = desk.Pictures.Request(u"", U16(server.Url("/photo.PNG?size=big")), 0, 0);
    const auto missing = desk.Pictures.Request(u"", U16(server.Url("/missing.gif")), 9, 9);
    ASSERT_TRUE(relative && query && missing);
    EXPECT_EQ(relative->Format(), plat::TGraphicFormat::gfPNG);
    EXPECT_TRUE(std::ranges::equal(relative->Bytes(), std::vector<std::uint8_t>(png.begin(), png.end())));
    EXPECT_EQ(relative->Width(), 7);
    EXPECT_EQ(query->Format(), plat::TGraphicFormat::gfPNG);
    ExpectPlaceholder(*missing, 9, 9);
  }
  ASSERT_EQ(server.Requests.size(), 3u);
  EXPECT_EQ(server.Requests[0].substr(0, server.Requests[0].find("\r\n")), "GET /dir/picture.png HTTP/1.1");
  EXPECT_NE(server.Requests[0].find("\r\nUser-Agent: Mozilla/3.0 (compatible)\r\n"), std::string::npos);
  EXPECT_NE(server.Requests[0].find("\r\nAccept: text/html, */*\r\n"), std::string::npos);
  EXPECT_EQ(desk.Pictures.DownloadedImages.Count(), 3);
  // The cached answers touch the status line no more.
  EXPECT_EQ(desk.Status.size(), 6u);
  EXPECT_TRUE(temporary.Entries().empty());
}

TEST(PastedPicturesTest, SecureAddressesAreFetchedAndOthersReadAsLocalFiles) {
  qdb::test::TempDir dir;
  const QByteArray png = Png(3, 4);
  const std::string file = dir.File("local.png");
  std::ofstream(file, std::ios::binary).write(png.data(), png.size());
  TPasteDesk desk;
  const auto local = desk.Pictures.Request(u"", U16(file), 0, 0);
  ASSERT_TRUE(local);
  EXPECT_EQ(local->Width(), 3);
  EXPECT_TRUE(desk.Fetched.empty());
  desk.Client.SetTimeout(1);
  for (const std::string url : {"https://127.0.0.1:1/a.png", "HTTP://127.0.0.1:1/b.png"})
    desk.Pictures.Request(u"", U16(url), 0, 0);
  EXPECT_EQ(desk.Fetched, (std::vector<std::string>{"https://127.0.0.1:1/a.png", "HTTP://127.0.0.1:1/b.png"}));
}

// The marker after which a JPEG's first quantization table starts, and the start of a
// progressive frame.
std::size_t Find(std::span<const std::uint8_t> Bytes, std::uint8_t Marker) {
  for (std::size_t i = 0; i + 1 < Bytes.size(); ++i)
    if (Bytes[i] == 0xFF && Bytes[i + 1] == Marker) return i;
  return std::string::npos;
}

TEST(PastedPicturesTest, APastedBitmapBecomesAProgressiveJpegOfQuality85) {
  QImage bitmap(30, 20, QImage::Format_ARGB32);
  bitmap.fill(Qt::transparent);
  bitmap.setPixel(5, 5, qRgb(0, 0, 255));
  const plat::TGraphic jpeg = PastedBitmapPicture(bitmap);
  EXPECT_EQ(jpeg.Format(), plat::TGraphicFormat::gfJPEG);
  EXPECT_EQ(jpeg.Width(), 30);
  EXPECT_EQ(jpeg.Height(), 20);
  const std::span<const std::uint8_t> bytes = jpeg.Bytes();
  EXPECT_NE(Find(bytes, 0xC2), std::string::npos) << "no progressive frame";
  EXPECT_EQ(Find(bytes, 0xC0), std::string::npos) << "a baseline frame";
  // Quality 85 scales the standard luminance table by 30%: its first entry 16 becomes 5.
  const std::size_t table = Find(bytes, 0xDB);
  ASSERT_NE(table, std::string::npos);
  EXPECT_EQ(bytes[table + 5], 5);
  // Transparency becomes white.
  EXPECT_GT(qGray(jpeg.Image().pixel(25, 15)), 245);
}

}  // namespace
}  // namespace larderix::test
