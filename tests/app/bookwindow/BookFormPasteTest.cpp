// What the editors paste, and the links of the view and the editors: HTML whose
// pictures are asked of the main window once per address while input is refused, the
// bounds and the Stop of a paste whose server never answers, a bitmap as a progressive
// JPEG, link targets by scheme, the hovered link.
#include <gtest/gtest.h>

#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QCloseEvent>
#include <QImage>
#include <QLabel>
#include <QMessageBox>
#include <QMimeData>
#include <QScreen>

#include <cstdlib>

#include "app/progress/Visual.h"
#include "platform/net/HttpClient.h"
#include "tests/app/bookwindow/ItemWindow.h"
#include "tests/platform/net/LocalHttpServer.h"
#include "tests/support/ManualClock.h"

namespace larderix::test {
namespace {

using BookFormPaste = ItemWindowTest;

QByteArray Png(int Width, int Height) {
  QImage image(Width, Height, QImage::Format_RGB32);
  image.fill(Qt::darkYellow);
  QByteArray png;
  QBuffer buffer(&png);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  return png;
}

std::vector<const plat::TRVItem*> Pictures(plat::TCustomRichView& Editor) {
  std::vector<const plat::TRVItem*> pictures;
  for (const plat::TRVItem& item : Editor.Document().Items)
    if (item.Kind == plat::TRVItemKind::Picture || item.Kind == plat::TRVItemKind::HotPicture) pictures.push_back(&item);
  return pictures;
}

// Puts the caret at the end of the description, on its shown sheet.
void CaretToDescriptionEnd(TBookForm& Form) {
  Form.PageControl->setCurrentWidget(Form.TabEdit);
  Form.PageControl1->setCurrentWidget(Form.SheetDescr);
  Form.edDescr->setFocus();
  QTest::keyClick(Form.edDescr, Qt::Key_End, Qt::ControlModifier);
}

TEST_F(BookFormPaste, HtmlPicturesAreAskedForOnceWhileInputIsRefused) {
  OpenWindow();
  Select(1);
  CaretToDescriptionEnd(*Form);
  Host.Log.clear();
  Host.HttpAnswers["http://pictures.test/a.png"] = Png(10, 12);
  int refusedTries = 0;
  Host.HttpHandler = [&](const std::string& Url, const plat::THttpWaitLimit&) {
    // A click on another item and a close request while the picture is fetched.
    QTest::mouseClick(Form->TreeView->viewport(), Qt::LeftButton, {}, Form->TreeView->visualItemRect(Node(3)).center());
    QCloseEvent close;
    QSpontaneKeyEvent::setSpontaneous(&close);
    QCoreApplication::sendEvent(Form->windowHandle(), &close);
    ++refusedTries;
    const auto answer = Host.HttpAnswers.find(Url);
    if (answer == Host.HttpAnswers.end()) throw plat::Exception("404");
    return answer->second;
  };
  auto* mime = new QMimeData;
  mime->setHtml(QStringLiteral("<p>Суп <img src=\"http://pictures.test/a.png\" width=\"10\" height=\"12\">"
                               "<img src=\"http://pictures.test/missing.png\" width=\"30\"></p>"));
  QApplication::clipboard()->setMimeData(mime);
  Form->edDescr->paste();
  Form->edDescr->paste();
  EXPECT_EQ(Host.Calls("HttpGet"), (std::vector<std::string>{"HttpGet: http://pictures.test/a.png",
                                                             "HttpGet: http://pictures.test/missing.png"}));
  EXPECT_EQ(Host.Calls("StatusText"),
            (std::vector<std::string>{"StatusText: Скачивается http://pictures.test/a.png", "StatusText: ",
                                      "StatusText: Скачивается http://pictures.test/missing.png", "StatusText: "}));
  EXPECT_EQ(refusedTries, 2);
  EXPECT_EQ(Form->TreeView->currentItem(), Node(1));
  EXPECT_TRUE(Form->isVisible());
  EXPECT_TRUE(Form->isModified);
  const auto pictures = Pictures(*Form->edDescr);
  ASSERT_EQ(pictures.size(), 4u);
  EXPECT_EQ(pictures[0]->Picture.Graphic->Format(), plat::TGraphicFormat::gfPNG);
  EXPECT_EQ(pictures[1]->Picture.Graphic->Width(), 30);
  EXPECT_EQ(pictures[1]->Picture.Graphic->Height(), 23);
  EXPECT_EQ(Form->PastedPictures.DownloadedImages.Count(), 2);
  // Afterwards the tree takes clicks again.
  QTest::mouseClick(Form->TreeView->viewport(), Qt::LeftButton, {}, Form->TreeView->visualItemRect(Node(3)).center());
  Settle();
  EXPECT_EQ(Form->TreeView->currentItem(), Node(3));
  EXPECT_TRUE(Boxes.Seen.empty());
}

// A paste of two pictures whose server on 127.0.0.1 accepts and never answers,
// fetched through the real HTTP client, on a clock that a timer moves 50 ms on every
// 10 ms: the bounds of 15 s and 30 s pass in a few seconds.
class BookFormStalledPaste : public BookFormPaste {
protected:
  struct TRequest {
    std::uint64_t At, Deadline;
  };

  void SetUp() override {
    BookFormPaste::SetUp();
    OpenWindow();
    Select(1);
    CaretToDescriptionEnd(*Form);
    Host.HttpHandler = [this](const std::string& Url, const plat::THttpWaitLimit& Limit) {
      Requests.push_back({Clock.Now, Limit.Deadline});
      return Client.Get(Url, Limit);
    };
    auto* mime = new QMimeData;
    mime->setHtml(QString::fromStdString("<p>Суп <img src=\"" + Server.Url("/a.png") + "\" width=\"40\" height=\"30\">" +
                                         "<img src=\"" + Server.Url("/b.png") + "\"></p>"));
    QApplication::clipboard()->setMimeData(mime);
    QObject::connect(&Ticks, &QTimer::timeout, [this] { Clock.Now += 50; });
    Ticks.start(10);
  }

  // Both pictures pasted as placeholders of their stated sizes.
  void ExpectPlaceholders() {
    const auto pictures = Pictures(*Form->edDescr);
    ASSERT_EQ(pictures.size(), 2u);
    const QSize sizes[] = {{40, 30}, {23, 23}};
    for (std::size_t i = 0; i < 2; ++i) {
      const plat::TGraphic& picture = *pictures[i]->Picture.Graphic;
      EXPECT_EQ(picture.Format(), plat::TGraphicFormat::gfBitmap);
      EXPECT_EQ(QSize(picture.Width(), picture.Height()), sizes[i]);
    }
    EXPECT_TRUE(Form->isModified);
    EXPECT_EQ(Host.StatusText, "");
  }

  qdb::test::ManualClock Clock;
  QTimer Ticks;
  qdb::test::LocalHttpServer Server;  // answers nothing
  plat::THttpClient Client;
  std::vector<TRequest> Requests;
};

TEST_F(BookFormStalledPaste, EachRequestEndsAtItsBoundAndThePasteAtItsOwn) {
  Form->edDescr->paste();
  ASSERT_EQ(Requests.size(), 2u);
  EXPECT_EQ(Server.Connections, 2);
  const std::uint64_t start = Requests[0].At;
  EXPECT_EQ(Requests[0].Deadline, start + TPastedPictures::kRequestMS);
  EXPECT_GE(Requests[1].At, start + TPastedPictures::kRequestMS);
  EXPECT_EQ(Requests[1].Deadline, start + TPastedPictures::kPasteMS);
  EXPECT_GE(Clock.Now, start + TPastedPictures::kPasteMS);
  ExpectPlaceholders();
  // The first address failed by its own bound and is not asked for again; the second
  // was cut short by the paste's end, and a later paste asks for it again.
  EXPECT_EQ(Form->PastedPictures.DownloadedImages.Count(), 1);
}

// Stop in the progress window, which shows the address, ends the wait at once, long
// before the request's bound, and the next picture is not asked for. With
// LARDERIX_SCREENSHOTS naming a folder, the window's picture is written there.
TEST_F(BookFormStalledPaste, StopEndsTheWaitAtOnceAndAsksForNothingMore) {
  std::uint64_t stoppedAt = 0;
  QString shownText;
  QTimer stopper;
  QObject::connect(&stopper, &QTimer::timeout, [&] {
    auto* visual = Form->findChild<TVisual*>();
    if (visual == nullptr || !visual->isVisible() || visual->Label1->text().startsWith(QStringLiteral("Скачиваются"))) return;
    stopper.stop();
    shownText = visual->Label1->text();
    EXPECT_EQ(visual->windowTitle(), QStringLiteral("Вставка"));
    if (const char* folder = std::getenv("LARDERIX_SCREENSHOTS")) {
      EXPECT_TRUE(visual->grab().save(QString::fromUtf8(folder) + "/paste-progress.png"));
      // The whole screen too: the window over the book window whose paste it shows.
      EXPECT_TRUE(visual->screen()->grabWindow(0).save(QString::fromUtf8(folder) + "/paste-progress-screen.png"));
    }
    stoppedAt = Clock.Now;
    QTest::mouseClick(visual->btnStop, Qt::LeftButton);
  });
  stopper.start(0);
  Form->edDescr->paste();
  EXPECT_EQ(shownText.toStdString(), "Скачивается " + Server.Url("/a.png"));
  ASSERT_EQ(Requests.size(), 1u);
  EXPECT_EQ(Server.Connections, 1);
  ASSERT_GT(stoppedAt, 0u);
  EXPECT_LT(Clock.Now, Requests[0].Deadline);
  ExpectPlaceholders();
  EXPECT_EQ(Form->PastedPictures.DownloadedImages.Count(), 0);
}

TEST_F(BookFormPaste, ABitmapIsPastedAsAProgressiveJpeg) {
  OpenWindow();
  Select(1);
  CaretToDescriptionEnd(*Form);
  QImage bitmap(20, 10, QImage::Format_RGB32);
  bitmap.fill(Qt::blue);
  QApplication::clipboard()->setImage(bitmap);
  Form->edDescr->paste();
  EXPECT_TRUE(Form->isModified);
  const auto pictures = Pictures(*Form->edDescr);
  ASSERT_EQ(pictures.size(), 1u);
  const plat::TGraphic& jpeg = *pictures[0]->Picture.Graphic;
  EXPECT_EQ(jpeg.Format(), plat::TGraphicFormat::gfJPEG);
  EXPECT_EQ(jpeg.Width(), 20);
  const std::vector<std::uint8_t> bytes(jpeg.Bytes().begin(), jpeg.Bytes().end());
  bool progressive = false;
  for (std::size_t i = 0; i + 1 < bytes.size(); ++i) progressive |= bytes[i] == 0xFF && bytes[i + 1] == 0xC2;
  EXPECT_TRUE(progressive);
  // A double click asks for the picture properties only on a picture.
  QTest::keyClick(Form->edDescr, Qt::Key_Home, Qt::ControlModifier);
  Form->edDescr->OnRVDblClick();
  EXPECT_TRUE(Host.Calls("PictureProperties").empty());
  QTest::keyClick(Form->edDescr, Qt::Key_End, Qt::ControlModifier);
  QTest::keyClick(Form->edDescr, Qt::Key_Left, Qt::ShiftModifier);
  Form->edDescr->OnRVDblClick();
  EXPECT_EQ(Host.Calls("PictureProperties"), std::vector<std::string>{"PictureProperties: edDescr"});
  Select(2);
  Select(1);
  ASSERT_EQ(Pictures(*Form->edDescr).size(), 1u);
  EXPECT_TRUE(std::ranges::equal(Pictures(*Form->edDescr)[0]->Picture.Graphic->Bytes(), bytes));
}

TEST_F(BookFormPaste, LinksFollowTheirScheme) {
  OpenWindow();
  for (const char16_t* web : {u"http://x", u"HTTP://x", u"https://x", u"ftp:x", u""})
    Form->GotoLink(web);
  EXPECT_EQ(Host.Calls("OpenWebLink"),
            (std::vector<std::string>{"OpenWebLink: http://x", "OpenWebLink: HTTP://x", "OpenWebLink: https://x"}));
  Form->GotoLink(QStringLiteral("recipe:%1").arg(Book.Items[4].ID).toStdU16String());
  Settle();
  EXPECT_EQ(Form->TreeView->currentItem(), Node(4));
  EXPECT_EQ(Form->ShownItemID(), Book.Items[4].ID);
  Form->GotoLink(u"recipe:999999");
  Form->GotoLink(u"recipe:abc");
  ASSERT_EQ(Boxes.Seen.size(), 2u);
  EXPECT_EQ(Boxes.Seen[0].Text, "Этот рецепт (раздел) не найден\nВозможно он был удален.");
  EXPECT_EQ(Boxes.Seen[1].Text, "Ошибочная ссылка!");
  for (const TSeenModal& box : Boxes.Seen) {
    EXPECT_EQ(box.Caption, "Ларедикс 0.7.4");
    EXPECT_EQ(box.Icon, QMessageBox::Critical);
  }
  EXPECT_EQ(Form->TreeView->currentItem(), Node(4));
  // A click on a link in the view follows it too.
  Form->Viewer->OnJump(u"https://y");
  EXPECT_EQ(Host.Calls("OpenWebLink").back(), "OpenWebLink: https://y");
  Form->Viewer->OnRVMouseMove(u"recipe:7");
  EXPECT_EQ(Host.StatusText, "Ссылка: recipe:7");
  Form->Viewer->OnRVMouseMove(u"");
  EXPECT_EQ(Host.StatusText, "");
}

}  // namespace
}  // namespace larderix::test
