// RTF, HTML and text files of a view: loading RTF into it, saving the whole document or
// the selection.

#include <fstream>
#include <iterator>

#include <QTest>
#include <gtest/gtest.h>

#include "platform/richtext/RTFReader.h"
#include "platform/richtext/RVViewFiles.h"
#include "platform/richtext/RichViewEdit.h"
#include "tests/platform/richtext/GoldenDocument.h"
#include "tests/platform/richtext/RVFTestHelpers.h"
#include "tests/support/TempDir.h"

namespace plat {
namespace {

// Takes a document through the file formats and back. An RTF file is loaded into a shown editor,
// saved whole and as a selection, and both copies are read again and compared with the editor's
// items; text and HTML are checked by the bytes written, which this helper reads in binary so that
// line ends stay as they are. The last test feeds in a file that isn't RTF.
std::string SavedText(const std::string& FileName) {
  std::ifstream in(FileName, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(RVViewFiles, LoadsRTFIntoAViewAndSavesAllOrTheSelection) {
  qdb::test::TempDir dir;
  TRVStyle sheet = test::GoldenStyle();
  TRichViewEdit editor(sheet);
  editor.resize(400, 300);
  editor.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&editor));
  ASSERT_TRUE(LoadRTF(editor, test::TestDataPath("rtf/old-windows-editor.rtf")));
  editor.Format();
  EXPECT_TRUE(editor.toPlainText().startsWith("Салат оливье"));

  SaveRTF(editor, dir.File("all.rtf"), false);
  QTextCursor cursor(editor.document());
  cursor.setPosition(0);
  cursor.setPosition(5, QTextCursor::KeepAnchor);  // "Салат"
  editor.setTextCursor(cursor);
  SaveRTF(editor, dir.File("selection.rtf"), true);
  // The copies are read against a new golden sheet, not the one the editor uses, so equal style
  // numbers below mean that the styles were matched again from the file.
  TRVStyle again = test::GoldenStyle();
  TRVDocument selection;
  ASSERT_TRUE(LoadRTF(dir.File("selection.rtf"), selection, again));
  // The selection ends inside the first item, so one shortened item must come back.
  ASSERT_EQ(1, selection.ItemCount());
  EXPECT_EQ(u"Салат", selection.Items[0].Text);
  TRVDocument all;
  ASSERT_TRUE(LoadRTF(dir.File("all.rtf"), all, again));
  ASSERT_EQ(editor.ItemCount(), all.ItemCount());
  for (int i = 0; i < all.ItemCount(); ++i) {
    EXPECT_EQ(editor.Document().Items[i].Text, all.Items[i].Text);
    EXPECT_EQ(editor.Document().Items[i].StyleNo, all.Items[i].StyleNo);
  }
  EXPECT_EQ(TGraphicFormat::gfPNG, all.Items[2].Picture.Graphic->Format());  // the bitmap, as RTF holds it

  SaveText(editor, dir.File("all.txt"), 80);
  EXPECT_EQ("Салат оливье\nПорций: 4\n\nThe end.\n", SavedText(dir.File("all.txt")));
  SaveHTML(editor, dir.File("all.html"), u"Салат", u"all", u"cp", rvsoImageSizes);
  EXPECT_NE(std::string::npos, SavedText(dir.File("all.html")).find("<img src=\"all1.png\" alt=\"\" width=\"6\" height=\"4\">"));
}

TEST(RVViewFiles, RefusedRTFLeavesAnEmptyViewAndTheSheet) {
  TRVStyle sheet = test::GoldenStyle();
  TRichView view(sheet);
  // Content from before, to show that a refused load empties the view and doesn't keep the old
  // text.
  view.AddNL(u"old", 0, 0);
  EXPECT_FALSE(LoadRTF(view, test::TestDataPath("picture.png")));
  EXPECT_EQ(0, view.ItemCount());
  // No style may stay behind in the sheet from the refused file.
  EXPECT_EQ(test::DumpStyle(test::GoldenStyle()), test::DumpStyle(sheet));
}

}  // namespace
}  // namespace plat
