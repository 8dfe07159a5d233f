// Pictures whose flow is left or right: in the composed view and in the editor the
// text's lines beside such a picture start (left) or end (right) at its edge and go
// back to the full width below it, while a picture in its line stays there; the
// editors save the stored body byte for byte; typing, deleting, undoing and moving next
// to a floating picture store what the editor showed, and the picture keeps floating;
// a flow changed in the picture's properties shows at once and undoes in one step.
#include <gtest/gtest.h>

#include <QAbstractTextDocumentLayout>
#include <QRadioButton>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextLayout>

#include <algorithm>
#include <functional>
#include <optional>

#include "app/dialogs/PicturePropForm.h"
#include "platform/richtext/ByteArrayStream.h"
#include "platform/richtext/RVTextFormats.h"
#include "platform/richtext/RichViewEdit.h"
#include "tests/app/bookwindow/FloatingPictureBody.h"
#include "tests/app/bookwindow/ItemWindow.h"

namespace larderix::test {
namespace {

using plat::TRVItem;
using plat::TRVVAlign;

// A picture as the layout placed it, and the lines of its paragraph, all in the
// document's coordinates.
struct TPlacedPicture {
  bool Floats = false;
  QRectF Box;       // a floating picture's, spacing included
  qreal InLineWidth = 0;  // the width its character takes in its line (0: floating)
  bool SharesItsLine = false;  // text before and after it on its line
  std::vector<QRectF> Lines;  // the line boxes of its paragraph
};

std::optional<TPlacedPicture> PlacedPicture(QTextDocument& Document, const std::u16string& Name) {
  QAbstractTextDocumentLayout& layout = *Document.documentLayout();
  layout.documentSize();  // the whole document laid out
  for (QTextBlock block = Document.begin(); block.isValid(); block = block.next())
    for (auto it = block.begin(); !it.atEnd(); ++it) {
      const QTextFragment fragment = it.fragment();
      const QTextCharFormat format = fragment.charFormat();
      if (format.objectType() != plat::RVObjectType || plat::PropertyText(format, plat::rvpPictureName) != Name)
        continue;
      TPlacedPicture placed;
      const QTextLayout& text = *block.layout();
      const QPointF origin = text.position();
      for (int i = 0; i < text.lineCount(); ++i) placed.Lines.push_back(text.lineAt(i).rect().translated(origin));
      if (auto* frame = qobject_cast<QTextFrame*>(Document.objectForFormat(format))) {
        placed.Floats = true;
        placed.Box = layout.frameBoundingRect(frame);
      }
      const int at = fragment.position() - block.position();
      const QTextLine line = text.lineForTextPosition(at);
      placed.InLineWidth = line.cursorToX(at + 1) - line.cursorToX(at);
      placed.SharesItsLine = line.textStart() < at && line.textStart() + line.textLength() > at + 1;
      return placed;
    }
  ADD_FAILURE() << "no picture " << QString::fromStdU16String(Name).toStdString();
  return std::nullopt;
}

bool Beside(const QRectF& Line, const QRectF& Picture) {
  return Line.top() < Picture.bottom() && Line.bottom() > Picture.top();
}

// Lines beside the picture end at its edge on its side; lines below it take the width
// the picture left them again.
void ExpectTextFlowsRound(const TPlacedPicture& Placed, TRVVAlign Flow) {
  ASSERT_TRUE(Placed.Floats);
  EXPECT_EQ(Placed.InLineWidth, 0);
  int beside = 0, below = 0;
  for (const QRectF& line : Placed.Lines) {
    if (Beside(line, Placed.Box)) {
      ++beside;
      if (Flow == TRVVAlign::rvvaLeft)
        EXPECT_NEAR(line.left(), Placed.Box.right(), 0.5);
      else
        EXPECT_NEAR(line.right(), Placed.Box.left(), 0.5);
    } else if (line.top() >= Placed.Box.bottom()) {
      ++below;
      if (Flow == TRVVAlign::rvvaLeft)
        EXPECT_LT(line.left(), Placed.Box.left() + 0.5);
      else
        EXPECT_GT(line.right(), Placed.Box.right() - 0.5);
    }
  }
  EXPECT_GE(beside, 2);
  EXPECT_GE(below, 1);
}

QByteArray SavedBytes(plat::TCustomRichView& Editor) {
  plat::TByteArrayStream saved;
  Editor.SaveRVFToStream(saved, false);
  return saved.Bytes();
}

class FloatingPictures : public ItemWindowTest {
protected:
  void SetUp() override {
    ItemWindowTest::SetUp();
    RecipeID = WriteFirstRecipeBody(Path, "Descr", FloatingPictureBody());
    for (std::size_t i = 0; i < Book.Items.size(); ++i)
      if (Book.Items[i].ID == RecipeID) RecipeIndex = int(i);
  }
  // Opens the window on the recipe's description in its editor.
  void OpenOnEditor() {
    OpenWindow();
    Select(RecipeIndex);
    Form->PageControl->setCurrentWidget(Form->TabEdit);
    Form->PageControl1->setCurrentWidget(Form->SheetDescr);
    Form->edDescr->setFocus();
    QApplication::processEvents();
  }
  // Leaves the recipe, so that its edits are committed, and closes the window.
  void Commit() {
    Select(RecipeIndex == 0 ? 1 : 0);
    CloseWindow();
  }

  std::int32_t RecipeID = 0;
  int RecipeIndex = -1;
};

TEST_F(FloatingPictures, TextFlowsRoundThePicturesOnTheirSideAndAnInLinePictureStaysInItsLine) {
  OpenWindow();
  Select(RecipeIndex);
  struct TShown {
    const char* Name;
    QWidget* Page;
    plat::TCustomRichView* View;
  };
  const TShown shown[] = {{"view", Form->TabView, Form->Viewer}, {"editor", Form->TabEdit, Form->edDescr}};
  for (const TShown& s : shown) {
    SCOPED_TRACE(s.Name);
    Form->PageControl->setCurrentWidget(s.Page);
    QApplication::processEvents();
    QTextDocument& document = *s.View->document();
    for (const TRVVAlign flow : {TRVVAlign::rvvaLeft, TRVVAlign::rvvaRight}) {
      const std::optional<TPlacedPicture> placed =
          PlacedPicture(document, flow == TRVVAlign::rvvaLeft ? u"слева" : u"справа");
      ASSERT_TRUE(placed);
      EXPECT_EQ(placed->Box.size(), QSizeF(96 + 2 * 4, 72 + 2 * 4));
      ExpectTextFlowsRound(*placed, flow);
    }
    const std::optional<TPlacedPicture> inLine = PlacedPicture(document, u"в строке");
    ASSERT_TRUE(inLine);
    EXPECT_FALSE(inLine->Floats);
    EXPECT_EQ(inLine->InLineWidth, 96 + 2 * 4);
    EXPECT_TRUE(inLine->SharesItsLine);
  }
}

TEST_F(FloatingPictures, TheEditorSavesTheStoredBodyByteForByte) {
  const QByteArray stored = StoredBodyBytes(Path, RecipeID, "Descr");
  OpenOnEditor();
  EXPECT_EQ(SavedBytes(*Form->edDescr), stored);

  // A letter typed and erased again: the commit writes the body anew, the same bytes.
  QTest::keyClick(Form->edDescr, Qt::Key_End, Qt::ControlModifier);
  TypeText(Form->edDescr, QStringLiteral("ж"));
  QTest::keyClick(Form->edDescr, Qt::Key_Backspace);
  EXPECT_TRUE(Form->isModified);
  Commit();
  EXPECT_EQ(StoredBodyBytes(Path, RecipeID, "Descr"), stored);
}

// Every line of the document's first paragraph has the whole width: nothing floats
// beside it.
void ExpectFirstParagraphUnwrapped(QTextDocument& Document) {
  Document.documentLayout()->documentSize();
  const QTextLayout& text = *Document.begin().layout();
  ASSERT_GE(text.lineCount(), 2);
  for (int i = 1; i < text.lineCount(); ++i) {
    EXPECT_EQ(text.lineAt(i).x(), text.lineAt(0).x());
    EXPECT_EQ(text.lineAt(i).width(), text.lineAt(0).width());
  }
}

// The items of FloatingPictureBody: 0 the left picture, 1 its text, 2 the right
// picture, 3 its text, 4 "Подавать с ", 5 the picture in the line, 6 " и сметаной.".
TEST_F(FloatingPictures, EditsNextToAFloatingPictureStoreWhatTheEditorShows) {
  using TEditor = plat::TRichViewEdit;
  const auto key = [](TEditor& Editor, int Key, Qt::KeyboardModifiers Modifiers = Qt::NoModifier) {
    QTest::keyClick(&Editor, Qt::Key(Key), Modifiers);
  };
  const auto typed = [](const std::u16string& Text, int ParaNo, bool NewParagraph) {
    return TRVItem::MakeText(0, Text, ParaNo, NewParagraph);
  };
  // Enough text before the right picture's paragraph to move it down by lines.
  const QString manyWords = QString::fromStdU16String(FlowingText).left(200);
  struct TCase {
    const char* Name;
    std::function<void(TEditor&)> Edit;
    std::function<void(plat::TRVDocument&)> Expect;  // applied to the body as written
    std::vector<std::u16string> Floating;  // the pictures that float after the edit
    bool FirstParagraphUnwrapped;  // the left picture gone from it
  };
  const std::vector<std::u16string> both = {u"слева", u"справа"};
  const TCase cases[] = {
      {"typed before the left picture",
       [&](TEditor& e) {
         e.SetSelectionBounds(0, 0, 0, 0);
         TypeText(&e, QStringLiteral("ж"));
       },
       [&](plat::TRVDocument& d) {
         d.Items[0].NewParagraph = false;
         d.Items.insert(d.Items.begin(), typed(u"ж", 0, true));
       },
       both, false},
      {"typed after the right picture",
       [&](TEditor& e) {
         e.SetSelectionBounds(2, 1, 2, 1);
         TypeText(&e, QStringLiteral("ж"));
       },
       [&](plat::TRVDocument& d) { d.Items[3].Text = u"ж" + d.Items[3].Text; },
       both, false},
      {"typed at the end of the first paragraph, lines longer",
       [&](TEditor& e) {
         e.SetSelectionBounds(1, int(FlowingText.size()) + 1, 1, int(FlowingText.size()) + 1);
         TypeText(&e, manyWords);
       },
       [&](plat::TRVDocument& d) { d.Items[1].Text += manyWords.toStdU16String(); },
       both, false},
      {"the left picture deleted",
       [&](TEditor& e) {
         e.SetSelectionBounds(0, 0, 0, 1);
         key(e, Qt::Key_Delete);
       },
       [&](plat::TRVDocument& d) {
         d.Items.erase(d.Items.begin());
         d.Items[0].NewParagraph = true;
       },
       {u"справа"}, true},
      {"the left picture deleted and the deletion undone",
       [&](TEditor& e) {
         e.SetSelectionBounds(0, 0, 0, 1);
         key(e, Qt::Key_Delete);
         key(e, Qt::Key_Z, Qt::ControlModifier);
       },
       [](plat::TRVDocument&) {},
       both, false},
      {"the left picture cut and pasted before the right one",
       [&](TEditor& e) {
         e.SetSelectionBounds(0, 0, 0, 1);
         key(e, Qt::Key_X, Qt::ControlModifier);
         e.SetSelectionBounds(1, 0, 1, 0);  // the right picture is item 1 once the left one is gone
         key(e, Qt::Key_V, Qt::ControlModifier);
       },
       [&](plat::TRVDocument& d) {
         TRVItem picture = d.Items[0];
         d.Items.erase(d.Items.begin());
         d.Items[0].NewParagraph = true;
         d.Items[1].NewParagraph = false;
         d.Items.insert(d.Items.begin() + 1, picture);
       },
       both, true},
  };
  const std::string pristine = FileBytes();
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    RestoreFile(pristine);
    OpenOnEditor();
    c.Edit(*Form->edDescr);
    QApplication::processEvents();
    QTextDocument& document = *Form->edDescr->document();
    for (const std::u16string& name : c.Floating) {
      SCOPED_TRACE(QString::fromStdU16String(name).toStdString());
      const std::optional<TPlacedPicture> placed = PlacedPicture(document, name);
      ASSERT_TRUE(placed);
      ExpectTextFlowsRound(*placed, name == u"слева" ? TRVVAlign::rvvaLeft : TRVVAlign::rvvaRight);
    }
    if (c.FirstParagraphUnwrapped) ExpectFirstParagraphUnwrapped(document);
    plat::TRVDocument expected = FloatingPictureBody();
    c.Expect(expected);
    const QByteArray expectedBytes = BodyBytes(expected);
    EXPECT_EQ(SavedBytes(*Form->edDescr), expectedBytes);
    Commit();
    EXPECT_EQ(StoredBodyBytes(Path, RecipeID, "Descr"), expectedBytes);
  }
}

TEST_F(FloatingPictures, AFlowChangedInThePicturesPropertiesShowsAtOnceAndUndoesInOneStep) {
  struct TCase {
    const char* Name;
    int ItemNo;
    std::u16string Picture;
    QRadioButton* TPicturePropForm::*Flow;
    TRVVAlign Stored;
  };
  const TCase cases[] = {
      {"from its line to the left", 5, u"в строке", &TPicturePropForm::AlignLeftButton, TRVVAlign::rvvaLeft},
      {"from the left to the right", 0, u"слева", &TPicturePropForm::AlignRightButton, TRVVAlign::rvvaRight},
      {"from the right into its line", 2, u"справа", &TPicturePropForm::AlignInlineButton, TRVVAlign::rvvaBaseline},
  };
  OpenOnEditor();
  plat::TRichViewEdit& editor = *Form->edDescr;
  const QByteArray original = SavedBytes(editor);
  TPicturePropForm dialog;
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    editor.SetSelectionBounds(c.ItemNo, 0, c.ItemNo, 1);
    const int anchor = editor.textCursor().anchor(), position = editor.textCursor().position();
    ASSERT_TRUE(dialog.SetPictureProperties(editor));
    (dialog.*c.Flow)->click();
    dialog.VAlignBottomButton->click();  // taken by a picture in its line only
    dialog.GetPictureProperties(editor);

    const bool floats = c.Stored == TRVVAlign::rvvaLeft || c.Stored == TRVVAlign::rvvaRight;
    const std::optional<TPlacedPicture> placed = PlacedPicture(*editor.document(), c.Picture);
    ASSERT_TRUE(placed);
    EXPECT_EQ(placed->Floats, floats);
    EXPECT_EQ(placed->InLineWidth, floats ? 0 : 96 + 2 * 4);
    if (c.Stored == TRVVAlign::rvvaRight) ExpectTextFlowsRound(*placed, c.Stored);
    EXPECT_EQ(editor.textCursor().anchor(), anchor);  // the picture still selected
    EXPECT_EQ(editor.textCursor().position(), position);
    plat::TRVDocument expected = FloatingPictureBody();
    const TRVVAlign before = expected.Items[std::size_t(c.ItemNo)].Picture.VAlign;
    expected.Items[std::size_t(c.ItemNo)].Picture.VAlign = c.Stored;
    EXPECT_EQ(SavedBytes(editor), BodyBytes(expected));

    QTest::keyClick(&editor, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(SavedBytes(editor), original);
    ASSERT_TRUE(PlacedPicture(*editor.document(), c.Picture));
    EXPECT_EQ(PlacedPicture(*editor.document(), c.Picture)->Floats, before != TRVVAlign::rvvaBaseline);
  }
}

}  // namespace
}  // namespace larderix::test
