// The HTML paste: fragments in data/html/, one per kept feature, each imported into a
// fresh sheet and compared with its dump and the log of picture requests
// (data/html/<name>.dump; QDB_UPDATE_GOLDEN=1 rewrites them); the paste through the
// clipboard as one undo step; bad HTML.

#include <algorithm>
#include <filesystem>

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QMimeData>
#include <QTest>

#include "platform/richtext/HTMLImporter.h"
#include "platform/richtext/RichViewEdit.h"
#include "tests/platform/richtext/RTFTestHelpers.h"
#include "tests/platform/richtext/RVFTestHelpers.h"

namespace plat {
namespace {

// An importer whose requests are logged; a source naming "none" gets no picture.
struct TLoggingImporter {
  TRvHtmlImporter Importer;
  std::string Log;

  TLoggingImporter() {
    // The handler captures this, so the struct has to stay where it was built: in a copy it would
    // still write to the first one's Log.
    Importer.OnImageRequired2 = [this](TRvHtmlImporter& Sender, const std::u16string& Source, int Width, int Height,
                                       std::shared_ptr<const TGraphic>& Picture) {
      // A picture p.png of 12 by 8 gives request "p.png" 12x8 base="", the form that the dumps and
      // the paste test compare with.
      Log += "request \"" + QString::fromStdU16String(Source).toStdString() + "\" " + std::to_string(Width) + "x" +
             std::to_string(Height) + " base=\"" + QString::fromStdU16String(Sender.BasePath).toStdString() + "\"\n";
      // A match anywhere in the source counts; Picture then stays as the importer passed it.
      if (Source.find(u"none") == std::u16string::npos) Picture = test::LoadTestPicture("picture.png");
    };
  }
};

std::vector<std::string> HTMLCaseNames() {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(std::string(QDB_TESTS_DIR "/platform/richtext/data/html")))
    if (entry.path().extension() == ".html") names.push_back(entry.path().stem());
  // A directory is listed in no defined order, so sorting keeps the tests in one order on every
  // system.
  std::sort(names.begin(), names.end());
  return names;
}

class HTMLImport : public ::testing::TestWithParam<std::string> {};

TEST_P(HTMLImport, GivesItsDumpAndRequests) {
  const auto bytes = test::ReadDataFile("html/" + GetParam() + ".html");
  TLoggingImporter importer;
  // The untouched copy gives the old style counts; the dump shows the styles from those counts
  // upwards as the added ones.
  const TRVStyle before;
  TRVStyle sheet = before;
  TRVDocument document;
  importer.Importer.Import(QByteArray(reinterpret_cast<const char*>(bytes.data()), qsizetype(bytes.size())), document, sheet);
  test::ExpectGoldenText("html/" + GetParam() + ".dump", test::DumpWithAddedStyles(document, before, sheet) + "--\n" + importer.Log);
}

INSTANTIATE_TEST_SUITE_P(Fragments, HTMLImport, ::testing::ValuesIn(HTMLCaseNames()), [](const auto& Info) {
  std::string name = Info.param;
  // GoogleTest takes only letters, digits and underscores here, and names must be unique, so two
  // files may not differ just in a hyphen against an underscore.
  std::replace(name.begin(), name.end(), '-', '_');
  return name;
});

class HTMLPaste : public ::testing::Test {
protected:
  // FEditor is built on FStyle, so FStyle has to be declared first: members are constructed in
  // order of declaration and destroyed in reverse.
  TRVStyle FStyle = test::GoldenStyle();
  TRichViewEdit FEditor{FStyle};
  TLoggingImporter FImporter;

  void SetUp() override {
    FEditor.resize(600, 400);
    FEditor.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&FEditor));
  }

  void SetClipboard(const QByteArray& Html) {
    auto* data = new QMimeData;
    data->setData(HTMLMimeType, Html);
    // The clipboard takes ownership of data, so it is not deleted here.
    QApplication::clipboard()->setMimeData(data);
  }
};

TEST_F(HTMLPaste, ReplacesTheSelectionAndOneUndoTakesItAway) {
  FEditor.AddNL(u"keep REPLACED keep", 0, 0);
  FEditor.Format();
  QTextCursor cursor(FEditor.document());
  // "keep " is 5 characters and REPLACED is 8, so the selection runs from 5 to 13.
  cursor.setPosition(5);
  cursor.setPosition(13, QTextCursor::KeepAnchor);
  FEditor.setTextCursor(cursor);
  SetClipboard("<b>bold</b> and <img src=\"p.png\" width=\"12\" height=\"8\"> <table><tr><td>cell</td></tr></table>");
  ASSERT_TRUE(PasteHTML(FEditor, FImporter.Importer));
  EXPECT_TRUE(FEditor.toPlainText().startsWith("keep bold and ")) << FEditor.toPlainText().toStdString();
  EXPECT_TRUE(FEditor.toPlainText().contains("cell"));
  EXPECT_FALSE(FEditor.toPlainText().contains("REPLACED"));
  EXPECT_EQ("request \"p.png\" 12x8 base=\"\"\n", FImporter.Log);
  // Undo is called once: were removing the selection and inserting the HTML separate steps, the
  // old text would not be back yet.
  FEditor.Undo();
  EXPECT_EQ("keep REPLACED keep", FEditor.toPlainText());
}

TEST_F(HTMLPaste, WithoutHTMLOnTheClipboardNothingIsPasted) {
  QApplication::clipboard()->setText("plain");
  EXPECT_FALSE(PasteHTML(FEditor, FImporter.Importer));
}

using test::Repeat;

TEST(HTMLImportBadInput, GivesASensibleDocument) {
  // The NUL case passes its length of 12, because a string built from the literal alone would end
  // after "te".
  const std::pair<const char*, std::string> cases[] = {
      {"unclosed tags", "<p><b><i>text<table><tr><td>cell"},
      {"10000 nested div", Repeat("<div>", 10000) + "deep" + Repeat("</div>", 10000)},
      {"10000 nested table", Repeat("<table><tr><td>", 10000) + "deep" + Repeat("</td></tr></table>", 10000)},
      {"10 MB attribute", "<p title=\"" + std::string(10 << 20, 'x') + "\">text</p>"},
      {"bad entities", "<p>&bogus; &#99999999; &#x; &amp text</p>"},
      {"NUL bytes", std::string("<p>te\0xt</p>", 12)},
      {"wrong charset", "<meta charset=\"no-such-charset\"><p>text</p>"},
  };
  for (const auto& [name, html] : cases) {
    TLoggingImporter importer;
    TRVStyle sheet;
    TRVDocument document;
    importer.Importer.Import(QByteArray(html.data(), qsizetype(html.size())), document, sheet);
    EXPECT_GT(document.ItemCount(), 0) << name;
    std::u16string text;
    // A std::function, because the lambda has to call itself by name for the documents in table
    // cells.
    std::function<void(const TRVDocument&)> collect = [&](const TRVDocument& d) {
      for (const TRVItem& item : d.Items) {
        text += item.Text;
        if (item.Kind == TRVItemKind::Table)
          for (int r = 0; r < item.Table->RowCount(); ++r)
            for (int c = 0; c < item.Table->ColCount(); ++c) collect(item.Table->Cell(r, c).Document);
      }
    };
    collect(document);
    // Each input holds at least one of these words; "te" rather than "text" lets the NUL case pass
    // whether the byte is dropped, replaced or ends the text.
    EXPECT_TRUE(text.find(u"te") != std::u16string::npos || text.find(u"deep") != std::u16string::npos || text.find(u"cell") != std::u16string::npos) << name;
  }
}

}  // namespace
}  // namespace plat
