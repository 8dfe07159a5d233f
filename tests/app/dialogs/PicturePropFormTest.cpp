/*
 * Tests the picture properties dialog against a real editor that holds a selected picture.
 * SetPictureProperties reads the selected picture into the controls and answers whether there was
 * one; GetPictureProperties goes the other way and writes the controls to the editor. Between the
 * two calls the tests drive the linked size and scale boxes and the alignment buttons, then look
 * at the stored picture data. The dialog also remembers the editor in _rve, which the Apply button
 * works on, so its lifetime is tested too.
 */
#include "app/dialogs/PicturePropForm.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include <QBuffer>
#include <QCheckBox>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTest>
#include <QTimer>

#include "platform/richtext/ByteArrayStream.h"
#include "platform/richtext/RichViewEdit.h"

namespace larderix {
namespace {

using plat::TRVItem;
using plat::TRVItemKind;
using plat::TRVPictureData;
using plat::TRVVAlign;

// A PNG picture whose own size is Width × Height (0 × 0: a picture without a size).
std::shared_ptr<const plat::TGraphic> Picture(int Width, int Height) {
  // Stays empty for a zero size, since an image without pixels has nothing to save; the graphic
  // then carries just the size 0 × 0.
  QByteArray bytes;
  if (Width > 0 && Height > 0) {
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImage(Width, Height, QImage::Format_RGB32).save(&buffer, "PNG");
  }
  return std::make_shared<const plat::TGraphic>(plat::TGraphicFormat::gfPNG,
                                                std::vector<std::uint8_t>(bytes.begin(), bytes.end()), Width, Height);
}

// An editor holding "ab" and a picture in one paragraph, the picture selected.
class PicturePropFormTest : public testing::Test {
protected:
  // Appends to whatever the editor holds but selects by fixed item number, so it expects an empty
  // editor: "ab" becomes item 0 and the picture item 1. Stored reads that same item 1.
  void Place(const TRVPictureData& Data, TRVItemKind Kind = TRVItemKind::Picture) {
    Editor.AddNL(u"ab", 0, 0);
    TRVItem item;
    item.Kind = Kind;
    item.Picture = Data;
    // The tag gives a hot picture its link, which a later change of properties has to leave alone.
    if (Kind == TRVItemKind::HotPicture) item.Tag = u"http://x.ru";
    Editor.AddItem(item, -1);
    Editor.show();
    Editor.Format();
    // From before to after item 1, which selects the picture as a whole.
    Editor.SetSelectionBounds(1, 0, 1, 1);
  }
  // A shown size of 0 × 0 stands for a picture that was never resized.
  void Place(int Width, int Height, int ShownWidth = 0, int ShownHeight = 0) {
    TRVPictureData data;
    data.Graphic = Picture(Width, Height);
    data.ImageWidth = ShownWidth;
    data.ImageHeight = ShownHeight;
    Place(data);
  }
  TRVPictureData Stored() { return Editor.Document().Items.at(1).Picture; }

  // The editor is built on the sheet and the form may point at the editor, so the order here
  // matters: members are destroyed in reverse, the form first and the sheet last.
  plat::TRVStyle Sheet;
  plat::TRichViewEdit Editor{Sheet};
  TPicturePropForm Form;
};

TEST_F(PicturePropFormTest, SizesAndScalesAsFilled) {
  const struct {
    int Width, Height, ShownWidth, ShownHeight;
    int ExpectWidth, ExpectHeight, ScaleWidth, ScaleHeight;
    // Ticked where both scales agree. In the stretched row 200 and 100 differ, and the dialog has
    // to open with the box off, or the first edit would undo the stretching.
    bool Proportion;
  } cases[] = {
      {100, 80, 0, 0, 100, 80, 100, 100, true},        // never resized
      {100, 100, 200, 100, 200, 100, 200, 100, false},  // stretched
      {100, 100, 200, 0, 100, 100, 100, 100, true},     // one stored dimension: the own size
      {200, 200, 101, 101, 101, 101, 50, 50, true},     // 50.5 rounds to the even 50
      {0, 0, 0, 0, 0, 0, 100, 100, true},               // no own size: no division
      {0, 0, 40, 30, 40, 30, 100, 100, true},
  };
  for (const auto& c : cases) {
    // Without this, item 1 would still be the first row's picture, and the later rows would select
    // that one again.
    Editor.Clear();
    Place(c.Width, c.Height, c.ShownWidth, c.ShownHeight);
    ASSERT_TRUE(Form.SetPictureProperties(Editor)) << c.Width << "x" << c.Height;
    EXPECT_EQ(Form.WidthEdit->value(), c.ExpectWidth) << c.Width;
    EXPECT_EQ(Form.HeightEdit->value(), c.ExpectHeight) << c.Width;
    EXPECT_EQ(Form.ScaleWidthEdit->value(), c.ScaleWidth) << c.Width;
    EXPECT_EQ(Form.ScaleHeightEdit->value(), c.ScaleHeight) << c.Width;
    EXPECT_EQ(Form.cbProportion->isChecked(), c.Proportion) << c.Width;
    EXPECT_EQ(Form.OrigWidthLabel->text(), QString::number(c.Width));
    EXPECT_EQ(Form.OrigHeightLabel->text(), QString::number(c.Height));
  }
}

// With proportions kept, an edit in one box moves the other three; with the box off, it moves just
// the scale of its own side.
TEST_F(PicturePropFormTest, TypedSizesAndScalesFollowEachOther) {
  Place(100, 80);
  ASSERT_TRUE(Form.SetPictureProperties(Editor));
  // 150 of 100 is a scale of 150 %, which also goes to the height: 80 × 150 / 100 = 120.
  Form.WidthEdit->setValue(150);
  EXPECT_EQ(Form.ScaleWidthEdit->value(), 150);
  EXPECT_EQ(Form.ScaleHeightEdit->value(), 150);
  EXPECT_EQ(Form.HeightEdit->value(), 120);
  // Now from scale to size, starting on the height side: 80 × 50 / 100 = 40, and the width follows
  // to 50.
  Form.ScaleHeightEdit->setValue(50);
  EXPECT_EQ(Form.HeightEdit->value(), 40);
  EXPECT_EQ(Form.ScaleWidthEdit->value(), 50);
  EXPECT_EQ(Form.WidthEdit->value(), 50);
  Form.cbProportion->setChecked(false);
  // With the sides unlinked, 80 is the picture's full height, so its scale is 100 while the width
  // stays at 50.
  Form.HeightEdit->setValue(80);
  EXPECT_EQ(Form.ScaleHeightEdit->value(), 100);
  EXPECT_EQ(Form.WidthEdit->value(), 50);
  Form.ResetSizesButton->click();
  EXPECT_EQ(std::vector<int>({Form.WidthEdit->value(), Form.HeightEdit->value(), Form.ScaleWidthEdit->value(),
                              Form.ScaleHeightEdit->value()}),
            std::vector<int>({100, 80, 100, 100}));
}

TEST_F(PicturePropFormTest, WidthOnASquarePictureRoundsTheScaleToEven) {
  Place(200, 200);
  ASSERT_TRUE(Form.SetPictureProperties(Editor));
  Form.WidthEdit->setValue(101);
  EXPECT_EQ(Form.ScaleWidthEdit->value(), 50);
  // The height is not worked out from the rounded scale: 50 % of 200 would give 100, not 101.
  EXPECT_EQ(Form.HeightEdit->value(), 101);
}

TEST_F(PicturePropFormTest, FlowAndVerticalChoicesMapToTheStoredAlignmentAndBack) {
  // Pointers to members name the buttons, so one table can be applied to the fixture's form. A
  // null Vertical marks a flowing picture, for which the stored alignment holds the side and
  // leaves no room for a vertical choice.
  const struct {
    QRadioButton* TPicturePropForm::*Flow;
    QRadioButton* TPicturePropForm::*Vertical;
    TRVVAlign Stored;
  } cases[] = {
      {&TPicturePropForm::AlignLeftButton, nullptr, TRVVAlign::rvvaLeft},
      {&TPicturePropForm::AlignRightButton, nullptr, TRVVAlign::rvvaRight},
      {&TPicturePropForm::AlignInlineButton, &TPicturePropForm::VAlignTopButton, TRVVAlign::rvvaAbsTop},
      {&TPicturePropForm::AlignInlineButton, &TPicturePropForm::VAlignCenterButton, TRVVAlign::rvvaAbsMiddle},
      {&TPicturePropForm::AlignInlineButton, &TPicturePropForm::VAlignBottomButton, TRVVAlign::rvvaBaseline},
  };
  Place(10, 10);
  for (const auto& c : cases) {
    // From the second row on, this loads the alignment that the previous row stored.
    ASSERT_TRUE(Form.SetPictureProperties(Editor));
    if (c.Vertical) {
      (Form.*c.Flow)->click();
      (Form.*c.Vertical)->click();
    } else {
      // Makes a vertical choice first, because the vertical buttons are disabled once the picture
      // flows. That leaves a known last choice for the check below.
      Form.AlignInlineButton->click();
      Form.VAlignCenterButton->click();
      (Form.*c.Flow)->click();
    }
    for (QRadioButton* vertical : {Form.VAlignTopButton, Form.VAlignCenterButton, Form.VAlignBottomButton})
      EXPECT_EQ(vertical->isEnabled(), c.Vertical != nullptr);
    Form.GetPictureProperties(Editor);
    EXPECT_EQ(Stored().VAlign, c.Stored);

    // Taken after the write and before the reload, so that it shows whether the reload touches the
    // remembered choice.
    const std::uint8_t vAlignBefore = Form._VAlign;
    ASSERT_TRUE(Form.SetPictureProperties(Editor));
    EXPECT_TRUE((Form.*c.Flow)->isChecked());
    if (c.Vertical) {
      EXPECT_TRUE((Form.*c.Vertical)->isChecked());
    } else {
      // No vertical button matches a flowing picture; the last choice is kept.
      EXPECT_FALSE(Form.VAlignTopButton->isChecked() || Form.VAlignCenterButton->isChecked() ||
                   Form.VAlignBottomButton->isChecked());
      EXPECT_EQ(Form._VAlign, vAlignBefore);
    }
  }
}

TEST_F(PicturePropFormTest, TextsAreTheDialogsOwn) {
  EXPECT_EQ(Form.windowTitle(), "Свойства картинки");
  EXPECT_EQ(Form.AlignRightButton->text(), "Выравнивание по правому краю  (обтекание слева)");
  EXPECT_EQ(Form.AlignLeftButton->text(), "Выравнивание по левому краю (обтекание справа)");
  EXPECT_EQ(Form.AlignInlineButton->text(), "В тексте");
  EXPECT_EQ(Form.cbProportion->text(), "Сохранять пропорции");
  EXPECT_EQ(Form.ResetSizesButton->text(), "Сброс");
  EXPECT_EQ(Form.OkButton->text(), "ОК");
  EXPECT_EQ(Form.ApplyButton->text(), "Применить");
  EXPECT_EQ(Form.CancelButton->text(), "Отмена");
  EXPECT_EQ(Form.WidthEdit->maximum(), 10000000);
  EXPECT_EQ(Form.SpacingEdit->maximum(), 1000);
  EXPECT_EQ(Form._rve, nullptr);
}

TEST_F(PicturePropFormTest, ApplyThenCancelKeepsTheChangeAndOneUndoRevertsIt) {
  TRVPictureData data;
  data.Graphic = Picture(100, 80);
  data.VAlign = TRVVAlign::rvvaBaseline;
  data.Spacing = 3;
  Place(data, TRVItemKind::HotPicture);
  // Drops the steps that built the document, so the Undo at the end can take back nothing but the
  // applied change.
  Editor.ClearUndo();
  const TRVPictureData before = Stored();
  ASSERT_TRUE(Form.SetPictureProperties(Editor));
  EXPECT_EQ(Form.SpacingEdit->value(), 3);
  // Half of 100, so with proportions kept the height becomes 40, which is checked below as
  // ImageHeight.
  Form.WidthEdit->setValue(50);
  Form.AlignLeftButton->click();
  Form.SpacingEdit->setValue(12);
  // exec blocks until the dialog is closed, so the clicks are queued beforehand and run inside its
  // event loop. Apply has to leave the dialog open, and Cancel afterwards must not take back what
  // was applied.
  QTimer::singleShot(0, &Form, [this] {
    Form.ApplyButton->click();
    EXPECT_TRUE(Form.isVisible());
    Form.CancelButton->click();
  });
  EXPECT_EQ(Form.exec(), QDialog::Rejected);
  const TRVPictureData after = Stored();
  EXPECT_EQ(after.ImageWidth, 50);
  EXPECT_EQ(after.ImageHeight, 40);
  EXPECT_EQ(after.VAlign, TRVVAlign::rvvaLeft);
  EXPECT_EQ(after.Spacing, 12);
  // The link of the hot picture survives the change of its properties.
  EXPECT_EQ(Editor.Document().Items.at(1).Tag, u"http://x.ru");

  // Saved and read back, the body keeps them.
  plat::TByteArrayStream stream;
  Editor.SaveRVFToStream(stream, false);
  plat::TRVStyle otherSheet;
  plat::TRichView reader(otherSheet);
  // Writing left the position at the end of the stream; reading has to start from the beginning.
  stream.Seek(0, plat::TSeekOrigin::soBeginning);
  ASSERT_TRUE(reader.LoadRVFFromStream(stream));
  EXPECT_TRUE(reader.Document().Items.at(1).Picture == after);

  // Size, alignment and spacing were written by one Apply and must come back with a single step.
  Editor.Undo();
  EXPECT_TRUE(Stored() == before);
}

TEST_F(PicturePropFormTest, ACaretOffAPictureFillsNothing) {
  Place(100, 80);
  ASSERT_TRUE(Form.SetPictureProperties(Editor));
  // Start and end are the same place after the "a" of item 0: a bare caret, with no picture
  // selected.
  Editor.SetSelectionBounds(0, 1, 0, 1);
  EXPECT_FALSE(Form.SetPictureProperties(Editor));
  // A refused fill leaves the controls with the values of the earlier picture.
  EXPECT_EQ(Form.WidthEdit->value(), 100);
  Form.GetPictureProperties(Editor);  // nothing to write on text
  EXPECT_EQ(Editor.GetItemText(0), u"ab");
}

// Uses an editor of its own, since the fixture's one outlives the form.
TEST_F(PicturePropFormTest, AClosedEditorIsForgotten) {
  auto editor = std::make_unique<plat::TRichViewEdit>(Sheet);
  editor->AddNL(u"x", 0, 0);
  editor->show();
  editor->Format();
  EXPECT_FALSE(Form.SetPictureProperties(*editor));
  // The editor is remembered even though it holds no picture and the fill was refused.
  EXPECT_EQ(Form._rve, editor.get());
  editor.reset();
  EXPECT_EQ(Form._rve, nullptr);
  // With no editor left, Apply has nothing to write to. The test is passed when the click returns
  // without touching the destroyed editor.
  Form.ApplyButton->click();
}

}  // namespace
}  // namespace larderix
