// Export of the golden document to HTML and plain text, and what every writer does when
// its file cannot be written.

#include <cerrno>
#include <filesystem>
#include <fstream>

#include <QTextBlock>
#include <QTextDocument>
#include <QUrl>
#include <gtest/gtest.h>

#include "platform/os/SysResult.h"
#include "platform/richtext/HTMLWriter.h"
#include "platform/richtext/RTFWriter.h"
#include "platform/richtext/RVFileWriting.h"
#include "platform/richtext/TextWriter.h"
#include "tests/platform/richtext/GoldenDocument.h"
#include "tests/platform/richtext/RVFTestHelpers.h"
#include "tests/support/FileFaults.h"
#include "tests/support/TempDir.h"

namespace plat {
namespace {

using qdb::test::FileFaults;
using qdb::test::TempDir;

// A file that cannot be opened gives an empty vector, so a picture that was not written shows up
// as a difference from the stored bytes.
std::vector<std::uint8_t> FileBytes(const std::string& FileName) {
  std::ifstream in(FileName, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::string FileText(const std::string& FileName) {
  auto bytes = FileBytes(FileName);
  return std::string(bytes.begin(), bytes.end());
}

// The HTML tests vary only the title and the picture prefix; the document, the sheet and the image
// size option stay the same for both.
void SaveGoldenHTML(const std::string& FileName, const std::u16string& Title, const std::u16string& Prefix) {
  SaveHTML(FileName, test::GoldenDocument(), test::GoldenStyle(), Title, Prefix, u"cp", rvsoImageSizes);
}

TEST(TextExport, TheGoldenDocumentGivesTheGoldenText) {
  test::ExpectGoldenText("golden.txt", WriteText(test::GoldenDocument(), test::GoldenStyle(), 80));
}

TEST(HTMLExport, TheGoldenDocumentGivesTheGoldenHTMLAndPicturesBesideIt) {
  TempDir dir;
  SaveGoldenHTML(dir.File("golden.html"), u"Борщ <&> \"щи\"", u"golden");
  test::ExpectGoldenText("golden.html", FileText(dir.File("golden.html")));
  // In document order: bmp, jpg, gif, png, ico, emf, wmf, png, the link's jpg, the cell's png.
  EXPECT_EQ(test::ReadDataFile("picture.jpg"), FileBytes(dir.File("golden2.jpg")));
  EXPECT_EQ(test::ReadDataFile("picture.gif"), FileBytes(dir.File("golden3.gif")));
  EXPECT_EQ(test::ReadDataFile("picture.png"), FileBytes(dir.File("golden4.png")));
  EXPECT_EQ(test::ReadDataFile("picture.emf"), FileBytes(dir.File("golden6.emf")));
  EXPECT_EQ(test::ReadDataFile("picture.wmf"), FileBytes(dir.File("golden7.wmf")));
  // The BMP is written as a PNG, so its pixels are compared and not its bytes. Both images are
  // brought to one format first because QImage counts images of different formats as unequal.
  const QImage bitmap(QString::fromStdString(test::TestDataPath("picture.bmp")));
  const QImage written(QString::fromStdString(dir.File("golden1.png")));
  EXPECT_EQ(bitmap.convertToFormat(QImage::Format_ARGB32), written.convertToFormat(QImage::Format_ARGB32));
  // Ten pictures and the page itself.
  EXPECT_EQ(11u, dir.Entries().size());
}

TEST(HTMLExport, QtReadsItBackWithTheTextsLinksAndPictures) {
  TempDir dir;
  SaveGoldenHTML(dir.File("golden.html"), u"<&>", u"golden");
  QTextDocument document;
  // The closing slash matters: without it the last part of the path would count as a file name,
  // and the relative picture names would resolve one folder too high.
  document.setBaseUrl(QUrl::fromLocalFile(QString::fromStdString(dir.Path() + "/")));
  document.setHtml(QString::fromStdString(FileText(dir.File("golden.html"))));
  EXPECT_EQ("<&>", document.metaInformation(QTextDocument::DocumentTitle).toStdString());
  QStringList texts, links;
  int pictures = 0;
  for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
    if (!block.text().trimmed().isEmpty()) texts << block.text().trimmed();
    for (auto it = block.begin(); !it.atEnd(); ++it) {
      const QTextCharFormat format = it.fragment().charFormat();
      // Links are kept in the order they first appear, and one that spans several fragments is
      // listed once.
      if (format.isAnchor() && !links.contains(format.anchorHref())) links << format.anchorHref();
      if (format.isImageFormat()) {
        // The name is the relative one from the page. The document loads it through the base URL,
        // so a picture counts only if its file lies beside the page and Qt can decode it.
        const QVariant image = document.resource(QTextDocument::ImageResource, QUrl(format.toImageFormat().name()));
        if (!image.value<QImage>().isNull()) ++pictures;
      }
    }
  }
  // The bar keeps texts of neighbouring blocks from matching as one. "Styled runs and a link" is
  // found only if its four runs, each in a style of its own, stayed in one paragraph.
  const QString plain = texts.join("|");
  for (const char* expected : {"Борщ", "Styled runs and a link", "Tab", "first bullet", "one.one", "ссылка", "мука", "соль", "After the page break"})
    EXPECT_TRUE(plain.contains(QString::fromUtf8(expected))) << expected << " in " << plain.toStdString();
  EXPECT_LT(plain.indexOf("Борщ"), plain.indexOf("After the page break"));
  // The linked text, then the hot picture, then the link in the table cell: the tags of the items
  // in document order.
  EXPECT_EQ((QStringList{"http://example.org/", "recipe:12", "recipe:7"}), links);
  EXPECT_EQ(8, pictures);  // every picture but the two metafiles
}

TEST(HTMLExport, APrefixWithBlanksAndCyrillicIsPercentEncodedAndAnExistingFileStays) {
  TempDir dir;
  TRVDocument document;
  TRVItem picture;
  picture.Kind = TRVItemKind::Picture;
  picture.Picture.Graphic = test::LoadTestPicture("picture.jpg");
  document.Add(picture, 0);
  // Takes the first name the writer would use. Numbering has to go on to 2 and leave this file as
  // it is.
  std::ofstream(dir.File("Мой рецепт 1.jpg")) << "kept";
  SaveHTML(dir.File("page.html"), document, TRVStyle(), u"t", u"Мой рецепт ", u"cp", 0);
  EXPECT_EQ("kept", FileText(dir.File("Мой рецепт 1.jpg")));
  EXPECT_EQ(test::ReadDataFile("picture.jpg"), FileBytes(dir.File("Мой рецепт 2.jpg")));
  // The name is encoded as UTF-8 bytes, so the first letter becomes %D0%9C and a blank %20, while
  // digits, the dot and Latin letters stay. With options 0 the tag carries no width or height,
  // unlike in the golden page.
  EXPECT_NE(std::string::npos, FileText(dir.File("page.html")).find("<img src=\"%D0%9C%D0%BE%D0%B9%20%D1%80%D0%B5%D1%86%D0%B5%D0%BF%D1%82%202.jpg\" alt=\"\">"));
}

// One writer under test. Save is a plain function pointer, so the lambdas in the table below must
// not capture anything.
struct TExportCase {
  const char* Name;
  void (*Save)(const std::string& FileName);
};

// The HTML case saves an empty document on purpose: pictures would put more files beside the page,
// and the check that out.doc is the only entry could not hold.
const TExportCase Exports[] = {
    {"RTF", [](const std::string& f) { SaveRTF(f, test::GoldenDocument(), test::GoldenStyle()); }},
    {"text", [](const std::string& f) { SaveText(f, test::GoldenDocument(), test::GoldenStyle(), 80); }},
    {"HTML", [](const std::string& f) { SaveHTML(f, TRVDocument(), test::GoldenStyle(), u"t", u"p", u"cp", 0); }},
};

// Runs each writer against a failing write and a failing open. Both must end in EWriteFileError
// with the path and the system's text for the injected errno, and must leave the old bytes in
// place.
TEST(Export, AFailingWriteLeavesTheOldFileAndNothingBesideIt) {
  for (const TExportCase& exported : Exports)
    for (auto [call, error] : {std::pair{FileFaults::Call::PWrite, ENOSPC}, std::pair{FileFaults::Call::Open, EACCES}}) {
      TempDir dir;
      const std::string file = dir.File("out.doc");
      std::ofstream(file, std::ios::binary) << "old bytes";
      // Comes after the old file is written, so that only the export meets the fault, and is made
      // anew for each pair so that no fault carries over to the next.
      FileFaults faults;
      faults.Fail(call, error);
      try {
        exported.Save(file);
        // Reached only if Save returned without throwing.
        ADD_FAILURE() << exported.Name << " wrote through a failure";
      } catch (const EWriteFileError& e) {
        EXPECT_EQ("Не удалось записать файл \"" + file + "\": " + SysErrorMessage(error), e.what()) << exported.Name;
      }
      EXPECT_EQ("old bytes", FileText(file)) << exported.Name;
      EXPECT_EQ(std::vector<std::string>{"out.doc"}, dir.Entries()) << exported.Name;
    }
}

TEST(Export, AWriterReplacesTheFileWhileAReaderKeepsTheOldOne) {
  for (const TExportCase& exported : Exports) {
    TempDir dir;
    const std::string file = dir.File("out.doc");
    std::ofstream(file, std::ios::binary) << "old bytes";
    // Opened before the export and read after it, so it shows whether the old file was replaced as
    // a whole or overwritten under its reader.
    std::ifstream reader(file, std::ios::binary);
    exported.Save(file);
    EXPECT_NE("old bytes", FileText(file)) << exported.Name;
    EXPECT_EQ("old bytes", std::string(std::istreambuf_iterator<char>(reader), std::istreambuf_iterator<char>())) << exported.Name;
  }
}

}  // namespace
}  // namespace plat
