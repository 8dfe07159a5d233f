// The editor on the offscreen platform: typing, style conversion, paragraph styles,
// insertions in and out of tables, undo groups, events, clipboard and search.

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QMimeData>
#include <QTest>
#include <QTextTable>

#include "platform/richtext/RichViewEdit.h"
#include "tests/platform/richtext/GoldenDocument.h"
#include "tests/platform/richtext/RVFTestHelpers.h"
#include "tests/platform/richtext/TestPictures.h"
#include "tests/support/StringStream.h"

namespace plat {
namespace {

using qdb::test::StringStream;

// Drives a shown editor as a user and an application would: keys, clicks and clipboard on one
// side, calls and event handlers on the other. Each test gets a new golden sheet and an editor
// bound to it, adds items, calls Show to put them into the Qt document, places the caret with
// Select, acts, and then reads the items back. Numbers given to Select are positions in the Qt
// document, while the item calls count items and offsets within them, so many expected values come
// from turning one into the other.
class RichViewEditTest : public ::testing::Test {
protected:
  TRVStyle FStyle = test::GoldenStyle();
  // Declared after the sheet it is bound to, so it is made later and destroyed sooner.
  TRichViewEdit FEditor{FStyle};

  void SetUp() override {
    FEditor.resize(600, 400);
    FEditor.show();
    // The widget must be on screen before items are formatted: a hidden one keeps its items in the
    // model and leaves the Qt document empty.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&FEditor));
  }

  // Call it after adding items and before Select, whose positions exist just once Format has
  // filled the Qt document.
  void Show() {
    FEditor.Format();
    FEditor.setFocus();
  }

  // From is the anchor and To the caret, so From above To makes a backward selection, and equal
  // values just place the caret.
  void Select(int From, int To) {
    QTextCursor cursor(FEditor.document());
    cursor.setPosition(From);
    cursor.setPosition(To, QTextCursor::KeepAnchor);
    FEditor.setTextCursor(cursor);
  }

  void LoadGolden() {
    auto bytes = test::ReadDataFile("golden-body.rvf");
    StringStream in(std::string(bytes.begin(), bytes.end()));
    // A failed load ends this helper, not the test that called it.
    ASSERT_TRUE(FEditor.LoadRVFFromStream(in));
    Show();
  }

  // Makes a copy of the style bold, found or added; the handler the application gives.
  void BoldConversion() {
    FEditor.OnStyleConversion = [this](TCustomRichViewEdit&, int StyleNo, int UserData, bool, int& NewStyleNo) {
      // Works on a copy, so the style in the sheet, which other text may use, stays as it is.
      TFontInfo font = FStyle.TextStyles[StyleNo];
      // 1 is the value the tests pass to ApplyStyleConversion; with another value the style would
      // be found again unchanged.
      if (UserData == 1) font.Style |= fsBold;
      // Searching from StyleNo first means that a style already bold gives its own number back.
      NewStyleNo = FStyle.TextStyles.FindSuchStyle(StyleNo, font);
      if (NewStyleNo < 0) NewStyleNo = FStyle.TextStyles.Add(font);
    };
  }
};

TEST_F(RichViewEditTest, TypingInsideARunKeepsItsStyle) {
  FEditor.AddNL(u"Hello world", 3, 0);
  Show();
  Select(3, 3);
  QTest::keyClicks(&FEditor, "XY");
  ASSERT_EQ(FEditor.ItemCount(), 1);
  EXPECT_EQ(FEditor.GetItemText(0), u"HelXYlo world");
  EXPECT_EQ(FEditor.GetItemStyle(0), 3);
}

TEST_F(RichViewEditTest, TypingInAnEmptyParagraphTakesItsStyle) {
  // An empty text item still holds a paragraph and its styles; with no letter to copy from, the
  // typed text must get style 2 from it.
  FEditor.AddNL(u"", 2, 1);
  Show();
  QTest::keyClicks(&FEditor, "ab");
  EXPECT_EQ(FEditor.GetItemStyle(0), 2);
  EXPECT_EQ(FEditor.GetItemPara(0), 1);
}

// Qt gives text typed beside an object the object's format: typed beside a hyperlink
// picture it would become a link in no text style. It takes the style of the text
// before it in the paragraph, else of the text after it, and no link.
TEST_F(RichViewEditTest, TypingBesideAPictureTakesTheNearbyTextsStyleAndNoLink) {
  // Writes the items on one line: P for an item that isn't text, else the text with its style
  // number, and @ with the tag if it has one. Text "ab" in style 3 gives "ab:3", and as a link to
  // "t" it would give "ab:3@t".
  const auto sketch = [](const TRVDocument& Document) {
    std::string out;
    for (const TRVItem& item : Document.Items) {
      if (!out.empty()) out += " ";
      if (item.Kind != TRVItemKind::Text) {
        out += "P";
        continue;
      }
      out += QString::fromStdU16String(item.Text).toStdString() + ":" + std::to_string(item.StyleNo);
      if (!item.Tag.empty()) out += "@" + QString::fromStdU16String(item.Tag).toStdString();
    }
    return out;
  };
  // The paragraph is picture, "ab", picture, "cd", and a picture takes one position: "ab" is at 1
  // to 3 and "cd" at 4 to 6. At 0 and 1 there is no text before the caret, so style 3 comes from
  // "ab" after it. At 4 "ab" lies before, so x gets 3 and stays apart from "cd" in style 2, which
  // it touches.
  const struct {
    int Caret;
    const char* Expected;
  } cases[] = {{0, "x:3 P ab:3 P cd:2"}, {1, "P xab:3 P cd:2"}, {4, "P ab:3 P x:3 cd:2"}};
  for (const TRVVAlign flow : {TRVVAlign::rvvaBaseline, TRVVAlign::rvvaLeft}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(testing::Message() << "flow " << int(flow) << ", caret " << c.Caret);
      TRVItem picture;
      picture.Kind = TRVItemKind::HotPicture;
      // With a tag on the picture, text that took over its format would show up in the sketch with
      // an @.
      picture.Tag = u"http://x.ru";
      picture.Picture.Graphic = test::LoadTestPicture("picture.png");
      picture.Picture.VAlign = flow;
      // All cases share one editor, so each starts by emptying it.
      FEditor.Clear();
      FEditor.AddItem(picture, 0);
      // Paragraph -1 goes on in the paragraph begun by the picture.
      FEditor.AddNL(u"ab", 3, -1);
      FEditor.AddItem(picture, -1);
      FEditor.AddNL(u"cd", 2, -1);
      Show();
      Select(c.Caret, c.Caret);
      QTest::keyClicks(&FEditor, "x");
      EXPECT_EQ(sketch(FEditor.Document()), c.Expected);
    }
  }
}

TEST_F(RichViewEditTest, BoldOnASelectionAddsOneStyleFoundAgainTheSecondTime) {
  FEditor.AddNL(u"one two three", 0, 0);
  Show();
  BoldConversion();
  Select(0, 3);
  FEditor.ApplyStyleConversion(1);
  // The sheet had six styles; the handler found no bold copy of style 0 and added it as number 6.
  EXPECT_EQ(FStyle.TextStyles.Count(), 7);
  Select(8, 13);
  FEditor.ApplyStyleConversion(1);
  // The handler is asked again for style 0, but now finds number 6 and adds nothing.
  EXPECT_EQ(FStyle.TextStyles.Count(), 7);
  const TRVDocument& doc = FEditor.Document();
  // Positions 0 to 3 and 8 to 13 are bold, which leaves " two " between them as an item of its own
  // in style 0.
  ASSERT_EQ(doc.ItemCount(), 3);
  EXPECT_EQ(doc.Items[0].StyleNo, 6);
  EXPECT_EQ(doc.Items[1].StyleNo, 0);
  EXPECT_EQ(doc.Items[2].StyleNo, 6);
  EXPECT_EQ(FEditor.CurTextStyleNo(), 6);
}

TEST_F(RichViewEditTest, StyleConversionWithoutSelectionSetsTheTypingStyle) {
  FEditor.AddNL(u"text", 0, 0);
  Show();
  BoldConversion();
  std::vector<std::string> calls;
  // Kept aside because the next assignment replaces the handler; the new one logs the call and
  // passes it on.
  auto bold = FEditor.OnStyleConversion;
  FEditor.OnStyleConversion = [&](TCustomRichViewEdit& e, int s, int u, bool text, int& n) {
    calls.push_back(std::to_string(s) + (text ? " text" : " typing"));
    bold(e, s, u, text, n);
  };
  Select(4, 4);
  FEditor.ApplyStyleConversion(1);
  // With no selection the handler is asked once, for the style at the caret, and the flag tells it
  // that no text is being converted.
  EXPECT_EQ(calls, std::vector<std::string>{"0 typing"});
  EXPECT_EQ(FEditor.CurTextStyleNo(), 6);
  QTest::keyClicks(&FEditor, "B");
  // The letter can't join "text", whose style is still 0, so it starts a new item.
  EXPECT_EQ(FEditor.Document().Items.back().Text, u"B");
  EXPECT_EQ(FEditor.Document().Items.back().StyleNo, 6);
}

TEST_F(RichViewEditTest, ApplyParaStyleToSelectedParagraphs) {
  FEditor.AddNL(u"a", 0, 0);
  FEditor.AddNL(u"b", 0, 0);
  FEditor.AddNL(u"c", 0, 0);
  Show();
  // The break after "a" takes a position too: "b" is at 2, and 3 is its end. The selection stops
  // before the third paragraph, which must keep style 0.
  Select(0, 3);
  FEditor.ApplyParaStyle(1);
  EXPECT_EQ(FEditor.GetItemPara(0), 1);
  EXPECT_EQ(FEditor.GetItemPara(1), 1);
  EXPECT_EQ(FEditor.GetItemPara(2), 0);
  EXPECT_EQ(FEditor.CurParaStyleNo(), 1);
}

TEST_F(RichViewEditTest, InsertTextWithATagAndPicturesInAndOutOfATable) {
  LoadGolden();
  Select(0, 0);
  // Comes before InsertText, which takes the current typing style.
  FEditor.SetCurTextStyleNo(4);
  FEditor.InsertText(u"go", u"recipe:3");
  EXPECT_EQ(FEditor.GetItemText(0), u"go");
  EXPECT_EQ(FEditor.GetItemTag(0), u"recipe:3");
  EXPECT_EQ(FEditor.GetItemStyle(0), 4);

  auto gif = test::LoadTestPicture("picture.gif");
  // Qt counts the closing paragraph mark as a character, so the last place for the caret is one
  // less than the count.
  Select(FEditor.document()->characterCount() - 1, FEditor.document()->characterCount() - 1);
  ASSERT_TRUE(FEditor.InsertPicture(u"outside", gif, TRVVAlign::rvvaAbsTop));
  // An item that isn't text reports its kind here in place of a text style number.
  EXPECT_EQ(FEditor.GetItemStyle(FEditor.ItemCount() - 1), rvsPicture);
  EXPECT_EQ(FEditor.GetPictureInfo(FEditor.ItemCount() - 1).Name, u"outside");

  QTextTable* table = nullptr;
  // Looks just at frames directly in the root, so a table nested in a cell would not be taken.
  for (QTextFrame* frame : FEditor.document()->rootFrame()->childFrames())
    if ((table = qobject_cast<QTextTable*>(frame))) break;
  ASSERT_NE(table, nullptr);
  // From here the calls for the current item must work on the cell's items, not on those of the
  // whole document.
  FEditor.setTextCursor(table->cellAt(2, 0).firstCursorPosition());
  EXPECT_TRUE(FEditor.InTable());
  ASSERT_TRUE(FEditor.InsertPicture(u"inside", gif, TRVVAlign::rvvaBaseline));
  EXPECT_EQ(FEditor.GetCurrentItemStyle(), rvsPicture);
  EXPECT_EQ(FEditor.GetCurrentPictureInfo().Name, u"inside");
  FEditor.SetCurrentItemExtraIntProperty(TRVExtraItemProperty::rvepImageWidth, 50);
  EXPECT_EQ(FEditor.GetCurrentItemExtraIntProperty(TRVExtraItemProperty::rvepImageWidth), 50);
  // The picture in the cell isn't among the document's own items; the model reaches it through the
  // table item.
  const TRVItem* tableItem = nullptr;
  for (const TRVItem& item : FEditor.Document().Items)
    if (item.Kind == TRVItemKind::Table) tableItem = &item;
  ASSERT_NE(tableItem, nullptr);
  const TRVDocument& cell = tableItem->Table->Cell(2, 0).Document;
  ASSERT_EQ(cell.ItemCount(), 1);
  EXPECT_EQ(cell.Items[0].Picture.Name, u"inside");
  EXPECT_EQ(cell.Items[0].Picture.ImageWidth, 50);
}

TEST_F(RichViewEditTest, SelectionBoundsInItems) {
  FEditor.AddNL(u"abc", 0, 0);
  FEditor.AddNL(u"def", 2, -1);
  FEditor.AddItem([] {
    TRVItem line;
    line.Kind = TRVItemKind::Line;
    return line;
  }(), 0);
  Show();
  // Anchor at 5, caret at 1. "def" starts at 3, and offsets in text count from 1, so 5 is item 1,
  // offset 3, and 1 is item 0, offset 2.
  Select(5, 1);
  int startItem, startOffs, endItem, endOffs;
  // With false the anchor comes first, even if it lies later in the text; with true the two ends
  // are put in document order.
  FEditor.GetSelectionBounds(startItem, startOffs, endItem, endOffs, false);
  EXPECT_EQ(std::vector<int>({startItem, startOffs, endItem, endOffs}), std::vector<int>({1, 3, 0, 2}));
  FEditor.GetSelectionBounds(startItem, startOffs, endItem, endOffs, true);
  EXPECT_EQ(std::vector<int>({startItem, startOffs, endItem, endOffs}), std::vector<int>({0, 2, 1, 3}));
  // Offset 4 is the place after the last letter of the three in "def".
  FEditor.SetSelectionBounds(0, 1, 1, 4);
  EXPECT_EQ(FEditor.GetSelText(), u"abcdef");
  // An item that isn't text has just two offsets, 0 before it and 1 after it.
  FEditor.SetSelectionBounds(2, 0, 2, 1);
  EXPECT_EQ(FEditor.GetCurrentItemNo(), 2);
  EXPECT_EQ(FEditor.GetCurrentItemStyle(), rvsBreak);
}

TEST_F(RichViewEditTest, UndoGroupUndoesAtOnce) {
  FEditor.AddNL(u"base", 0, 0);
  Show();
  Select(4, 4);
  FEditor.BeginUndoGroup(TRVUndoType::rvutModifyItem);
  // Edits made until the mode is switched off again join the group begun above and count as one
  // undo step.
  FEditor.SetUndoGroupMode(true);
  FEditor.InsertText(u" one");
  FEditor.InsertText(u" two");
  FEditor.SetUndoGroupMode(false);
  EXPECT_EQ(FEditor.GetItemText(0), u"base one two");
  // One step must take back both insertions; separate steps would leave "base one".
  FEditor.Undo();
  EXPECT_EQ(FEditor.GetItemText(0), u"base");
  FEditor.Redo();
  EXPECT_EQ(FEditor.GetItemText(0), u"base one two");
  FEditor.ClearUndo();
  EXPECT_FALSE(FEditor.document()->isUndoAvailable());
}

TEST_F(RichViewEditTest, SetterOnAShownEditorKeepsTypedText) {
  FEditor.AddNL(u"abc", 0, 0);
  Show();
  Select(3, 3);
  QTest::keyClicks(&FEditor, "d");
  // The "d" was typed into the Qt document. A setter that worked on the items as first added would
  // bring back "abc".
  FEditor.SetItemTag(0, u"t");
  EXPECT_EQ(FEditor.GetItemText(0), u"abcd");
  EXPECT_EQ(FEditor.GetItemTag(0), u"t");
  EXPECT_EQ(FEditor.toPlainText(), "abcd");
}

TEST_F(RichViewEditTest, EventsInOrder) {
  FEditor.AddNL(u"ab", 0, 0);
  FEditor.AddNL(u"cd", 2, 1);
  Show();
  std::vector<std::string> log;
  // The handlers are set after Show, so that filling the document logs nothing.
  FEditor.OnChange = [&] { log.push_back("change"); };
  FEditor.OnCurTextStyleChanged = [&] { log.push_back("text " + std::to_string(FEditor.CurTextStyleNo())); };
  FEditor.OnCurParaStyleChanged = [&] { log.push_back("para " + std::to_string(FEditor.CurParaStyleNo())); };
  FEditor.OnCaretMove = [&] { log.push_back("caret"); };
  // Position 4 is inside "cd", which starts at 3, so the caret enters text style 2 and paragraph
  // style 1.
  Select(4, 4);
  QTest::keyClicks(&FEditor, "x");
  // Qt reports the caret's format before its move, and a typed character's move
  // before the change.
  const std::vector<std::string> expected = {"text 2", "para 1", "caret", "caret", "change"};
  EXPECT_EQ(log, expected);
}

TEST_F(RichViewEditTest, CtrlClickFollowsALinkOnlyWithTheOption) {
  TRVItem link = TRVItem::MakeText(4, u"LINKLINKLINK", 0);
  link.Tag = u"recipe:9";
  FEditor.AddItem(link, 0);
  Show();
  std::vector<std::u16string> jumps;
  FEditor.OnJump = [&](const std::u16string& t) { jumps.push_back(t); };
  QTextCursor at(FEditor.document());
  // Position 4 is well inside the link, so its caret rectangle gives a point on the letters.
  at.setPosition(4);
  QPoint onLink = FEditor.cursorRect(at).center();
  // Without the option even a click with Ctrl is no jump; with it a click without Ctrl is still
  // none. Just the third click may follow the link.
  QTest::mouseClick(FEditor.viewport(), Qt::LeftButton, Qt::ControlModifier, onLink);
  EXPECT_TRUE(jumps.empty());
  FEditor.Options |= rvoCtrlJumps;
  QTest::mouseClick(FEditor.viewport(), Qt::LeftButton, {}, onLink);
  EXPECT_TRUE(jumps.empty());
  QTest::mouseClick(FEditor.viewport(), Qt::LeftButton, Qt::ControlModifier, onLink);
  EXPECT_EQ(jumps, std::vector<std::u16string>{u"recipe:9"});
}

TEST_F(RichViewEditTest, PasteWithDoDefaultFalsePastesNothing) {
  FEditor.AddNL(u"abc", 0, 0);
  Show();
  QApplication::clipboard()->setText("pasted");
  FEditor.OnPaste = [](TCustomRichViewEdit&, bool& DoDefault) { DoDefault = false; };
  FEditor.paste();
  EXPECT_EQ(FEditor.toPlainText(), "abc");
  // With no handler set the paste goes ahead as usual.
  FEditor.OnPaste = nullptr;
  Select(3, 3);
  FEditor.paste();
  EXPECT_EQ(FEditor.toPlainText(), "abcpasted");
  // The pasted text takes the style of "abc" and joins it in one item.
  EXPECT_EQ(FEditor.ItemCount(), 1);
}

TEST_F(RichViewEditTest, CopyOffersOurStreamAndTextAndPastesIntoAnotherSheet) {
  BoldConversion();
  FEditor.AddNL(u"plain ", 0, 0);
  FEditor.AddNL(u"bold", 0, -1);
  Show();
  Select(6, 10);
  FEditor.ApplyStyleConversion(1);
  FEditor.SelectAll();
  FEditor.copy();
  const QMimeData* copied = QApplication::clipboard()->mimeData();
  EXPECT_TRUE(copied->hasFormat(RVFMimeType));
  EXPECT_EQ(copied->text(), "plain bold");
  // Other programs get just the plain text, never HTML.
  EXPECT_FALSE(copied->hasHtml());

  TRVStyle other;
  TFontInfo big;
  big.Size = 50;
  // Takes number 6 in this sheet, the number the bold style has in the other. A paste that went by
  // numbers would give big text in place of bold.
  other.TextStyles.Add(big);
  TRichViewEdit target(other);
  target.show();
  target.Format();
  target.paste();
  // Six styles of a new sheet, the big one and the bold one added by the paste.
  EXPECT_EQ(other.TextStyles.Count(), 8);  // only the bold one was missing
  const TRVDocument& pasted = target.Document();
  ASSERT_EQ(pasted.ItemCount(), 2);
  // Numbers may differ between the two sheets, so the styles are compared by their look.
  EXPECT_TRUE(other.TextStyles[pasted.Items[0].StyleNo].IsEqual(FStyle.TextStyles[0]));
  EXPECT_TRUE(other.TextStyles[pasted.Items[1].StyleNo].IsEqual(FStyle.TextStyles[6]));
}

// From is the caret's place in the Qt document before the search, and What names the case in a
// failed check.
struct SearchCase {
  const char* What;
  std::u16string Pattern;
  TRVSearchOptions Options;
  int From;
  int Found;  // the match's start, or -1
};

TEST_F(RichViewEditTest, SearchText) {
  FEditor.AddNL(u"Ёлка и елка, ёлочка", 0, 0);
  FEditor.AddNL(u"tree", 0, 0);
  FEditor.AddNL(u"house", 2, -1);
  Show();
  // The first paragraph has 19 characters and its break one more, so "tree" is at 20 and "house"
  // at 24. The two touch in one paragraph, yet "treehouse" isn't found: a match must lie within
  // one item. Upwards from 12, "лк" occurs at 1 and 8, and the later one wins.
  const SearchCase cases[] = {
      {"Ё finds ё", u"ёлка", rvsroDown, 1, -1},
      {"Ё finds Ё from the start", u"ёлка", rvsroDown, 0, 0},
      {"е is not ё", u"елка", rvsroDown, 0, 7},
      {"match case", u"ёлочка", rvsroDown | rvsroMatchCase, 0, 13},
      {"match case refuses", u"ЁЛОЧКА", rvsroDown | rvsroMatchCase, 0, -1},
      {"whole word skips a part", u"ёл", rvsroDown | rvsroWholeWord, 0, -1},
      {"up finds the last before", u"лк", 0, 12, 8},
      {"across two items: no", u"treehouse", rvsroDown, 0, -1},
      {"next paragraph", u"HOUSE", rvsroDown, 0, 24},
  };
  for (const SearchCase& c : cases) {
    // Each case places the caret anew, since a match found before would leave its selection as the
    // start of the next search.
    Select(c.From, c.From);
    bool found = FEditor.SearchText(c.Pattern, c.Options);
    EXPECT_EQ(found, c.Found >= 0) << c.What;
    if (found) {
      EXPECT_EQ(FEditor.textCursor().selectionStart(), c.Found) << c.What;
      // Compared with the document's own letters, not with the pattern, whose case may differ:
      // HOUSE selects "house".
      EXPECT_EQ(FEditor.GetSelText(), std::u16string(FEditor.toPlainText().mid(c.Found, int(c.Pattern.size())).toStdU16String()))
          << c.What;
    } else {
      EXPECT_EQ(FEditor.textCursor().position(), c.From) << c.What << ": selection kept";
    }
  }
}

TEST_F(RichViewEditTest, SearchFindsTextInACell) {
  LoadGolden();
  Select(0, 0);
  ASSERT_TRUE(FEditor.SearchText(u"СОЛЬ", rvsroDown));
  EXPECT_TRUE(FEditor.InTable());
  EXPECT_EQ(FEditor.GetSelText(), u"соль");
  // The search goes on after the selected match: it neither finds that one again nor starts over
  // from the top, and the selection stays.
  EXPECT_FALSE(FEditor.SearchText(u"соль", rvsroDown));
  EXPECT_EQ(FEditor.GetSelText(), u"соль");
}

}  // namespace
}  // namespace plat
