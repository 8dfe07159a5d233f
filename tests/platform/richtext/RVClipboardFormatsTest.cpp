// The editor's clipboard formats beside its own stream: copy offers RTF, paste takes our
// stream, then RTF, then a picture, then text.

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QMimeData>
#include <QTest>

#include "platform/richtext/RTFReader.h"
#include "platform/richtext/RVClipboardFormats.h"
#include "platform/richtext/RichViewEdit.h"
#include "tests/platform/richtext/GoldenDocument.h"

namespace plat {
namespace {

// Puts hand-made data on the system clipboard, pastes it into a shown editor and compares the
// document that results; copying is checked the other way, by reading the offered RTF back. The
// editor starts empty and formatted, and a test that pastes more than once clears and formats it
// in between. The numbers expected in the dumps are positions in the golden sheet.
class RVClipboardFormatsTest : public ::testing::Test {
protected:
  TRVStyle FStyle = test::GoldenStyle();
  TRichViewEdit FEditor{FStyle};

  void SetUp() override {
    FEditor.resize(600, 400);
    FEditor.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&FEditor));
    FEditor.Format();
  }

  // Pastes Data (the clipboard takes it over) into the empty editor.
  void Paste(QMimeData* Data) {
    QApplication::clipboard()->setMimeData(Data);
    FEditor.paste();
  }
};

TEST_F(RVClipboardFormatsTest, CopyOffersTheSelectionAsRTF) {
  FEditor.AddNL(u"Борщ", 1, 1);
  FEditor.AddNL(u"plain", 0, 0);
  FEditor.Format();
  FEditor.SelectAll();
  FEditor.copy();
  const QMimeData* copied = QApplication::clipboard()->mimeData();
  ASSERT_TRUE(copied->hasFormat(RTFMimeType));
  // Keeps the bytes alive while the span given to ReadRTF points into them.
  const QByteArray rtf = copied->data(RTFMimeType);
  // A second copy of the same sheet: bold or centred text read back must find the numbers it was
  // copied with, and the editor's own sheet stays out of it.
  TRVStyle sheet = test::GoldenStyle();
  TRVDocument read;
  ASSERT_TRUE(ReadRTF(std::span(reinterpret_cast<const std::uint8_t*>(rtf.constData()), std::size_t(rtf.size())), read, sheet));
  EXPECT_EQ("NEW  para=1 style=1 tag=\"\" text=\"<U+0411><U+043E><U+0440><U+0449>\"\n"
            "NEW  para=0 style=0 tag=\"\" text=\"plain\"\n",
            test::DumpDocument(read));
}

TEST_F(RVClipboardFormatsTest, PasteTakesRTFIntoTheSheetInOneUndoStep) {
  auto* data = new QMimeData;
  // In RTF \fs20 counts half points, so 10 points; \cf1 is the first colour after the empty
  // automatic entry, here blue; \qc centres the paragraph. The sheet has matching entries: text
  // style 1 for the heading and paragraph style 1 for the body.
  data->setData(RTFMimeType, "{\\rtf1{\\fonttbl{\\f0 Arial;}}{\\colortbl;\\red0\\green0\\blue255;}\\f0\\fs20\\b\\cf1 Heading\\par\\qc\\b0\\cf0 body\\par}");
  data->setText("plain text");
  Paste(data);
  EXPECT_EQ("NEW  para=0 style=1 tag=\"\" text=\"Heading\"\n"
            "NEW  para=1 style=0 tag=\"\" text=\"body\"\n",
            test::DumpDocument(FEditor.Document()));
  EXPECT_EQ(6, FStyle.TextStyles.Count());  // every style was found in the sheet
  // A single undo must empty the editor again, although the paste brought two paragraphs with
  // different formatting.
  FEditor.Undo();
  EXPECT_EQ("", FEditor.toPlainText());
}

TEST_F(RVClipboardFormatsTest, PasteTakesOurStreamBeforeRTFAndRTFBeforeAPictureAndText) {
  auto* both = new QMimeData;
  FEditor.AddNL(u"from the stream", 0, 0);
  FEditor.Format();
  FEditor.SelectAll();
  FEditor.copy();
  // The stream's bytes come from a real copy and must be taken before Paste puts new data on the
  // clipboard.
  both->setData(RVFMimeType, QApplication::clipboard()->mimeData()->data(RVFMimeType));
  both->setData(RTFMimeType, "{\\rtf1 from RTF\\par}");
  FEditor.Clear();
  FEditor.Format();
  Paste(both);
  EXPECT_EQ("from the stream", FEditor.toPlainText());

  FEditor.Clear();
  FEditor.Format();
  auto* rtfAndImage = new QMimeData;
  rtfAndImage->setData(RTFMimeType, "{\\rtf1 from RTF\\par}");
  rtfAndImage->setImageData(QImage(3, 2, QImage::Format_RGB32));
  rtfAndImage->setText("text");
  Paste(rtfAndImage);
  EXPECT_TRUE(FEditor.toPlainText().startsWith("from RTF"));

  FEditor.Clear();
  FEditor.Format();
  auto* imageAndText = new QMimeData;
  QImage image(3, 2, QImage::Format_RGB32);
  image.fill(Qt::red);
  imageAndText->setImageData(image);
  imageAndText->setText("text");
  Paste(imageAndText);
  const TRVDocument& pasted = FEditor.Document();
  ASSERT_EQ(1, pasted.ItemCount());
  ASSERT_EQ(TRVItemKind::Picture, pasted.Items[0].Kind);
  EXPECT_EQ(TGraphicFormat::gfPNG, pasted.Items[0].Picture.Graphic->Format());
  // QImage compares the pixel format too, and a decoded PNG may come in another one, so it is
  // converted first. PNG loses nothing, so the pixels must match exactly.
  EXPECT_EQ(image, pasted.Items[0].Picture.Graphic->Image().convertToFormat(QImage::Format_RGB32));
}

TEST_F(RVClipboardFormatsTest, DamagedRTFFallsBackToText) {
  auto* data = new QMimeData;
  // The group is never closed, so reading the RTF fails and the paste has to go on to the plain
  // text.
  data->setData(RTFMimeType, "{\\rtf1 unclosed");
  data->setText("the text");
  Paste(data);
  EXPECT_EQ("the text", FEditor.toPlainText());
}

}  // namespace
}  // namespace plat
