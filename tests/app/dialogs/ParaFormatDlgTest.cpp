/*
 * Tests the paragraph dialog on three levels: its fixed texts, the two functions that carry a
 * TParaInfo into the controls and back, and the modal call EditParaInfo built around them.
 * ParaToDialog fills a dialog from a paragraph, DialogToPara reads the controls into another. The
 * unusual values from one helper serve both the round trip and the modal test, so a control that
 * cut or swapped a value would show up as an unequal paragraph.
 */
#include "app/dialogs/ParaFormatDlg.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>

#include "tests/app/dialogs/WhenModal.h"

namespace larderix {
namespace {

using plat::TParaInfo;
using plat::TRVAlignment;

TEST(ParaFormatDlgTest, TextsAreTheDialogsOwn) {
  TParaFormatDlg dialog;
  EXPECT_EQ(dialog.windowTitle(), "Абзац");
  QStringList items;
  for (int i = 0; i < dialog.Alignment->count(); ++i) items << dialog.Alignment->itemText(i);
  EXPECT_EQ(items, QStringList({"по левому краю", "по правому краю", "по центру", "по ширине"}));
  EXPECT_EQ(dialog.OkBtn->text(), "ОК");
  EXPECT_EQ(dialog.OkBtn->text().at(0).unicode(), 0x041E);  // Cyrillic, not Latin
  EXPECT_TRUE(dialog.OkBtn->isDefault());
  EXPECT_EQ(dialog.CancelBtn->text(), "Отмена");
  QStringList labels;
  for (const QLabel* label : dialog.findChildren<QLabel*>()) labels << label->text();
  for (const char* text : {"Выравнивание:", "слева:", "справа:", "первая строка:", "перед:", "после:",
                           "междустрочный:", "%"})
    EXPECT_TRUE(labels.contains(QString::fromUtf8(text))) << text;
}

// Values that a 0..99 spin box would cut: negative, and above 99.
TParaInfo UnusualPara() {
  TParaInfo para;
  para.Alignment = TRVAlignment::rvaJustify;
  para.LeftIndent = 250;
  para.RightIndent = 120;
  para.FirstIndent = -35;
  para.SpaceBefore = 400;
  para.SpaceAfter = -5;
  para.LineSpacing = 150;
  return para;
}

TEST(ParaFormatDlgTest, EveryValueRoundTripsThroughTheControls) {
  TParaFormatDlg dialog;
  const TParaInfo source = UnusualPara();
  ParaToDialog(dialog, source);
  EXPECT_EQ(dialog.Alignment->currentText(), "по ширине");
  EXPECT_EQ(dialog.FirstIndent->value(), -35);
  // Starts from default values, so equality with the source can come from DialogToPara alone.
  TParaInfo back;
  DialogToPara(dialog, back);
  EXPECT_TRUE(back.IsEqual(source));
}

TEST(ParaFormatDlgTest, OkWritesTheTypedValuesAndCancelLeavesTheStyle) {
  struct Case {
    bool Confirm;
  };
  // Both buttons get the same typed values; the answer and the final state of para must differ by
  // the button.
  for (const Case c : {Case{true}, Case{false}}) {
    TParaInfo para;
    test::WhenModal<TParaFormatDlg>([&](TParaFormatDlg& dialog) {
      // EditParaInfo has filled the dialog from the default para before it is shown, hence the
      // line spacing of 100.
      EXPECT_EQ(dialog.LineSpacing->value(), 100);
      ParaToDialog(dialog, UnusualPara());
      (c.Confirm ? dialog.OkBtn : dialog.CancelBtn)->click();
    });
    EXPECT_EQ(EditParaInfo(para), c.Confirm);
    EXPECT_EQ(para.IsEqual(UnusualPara()), c.Confirm);
    EXPECT_EQ(para.IsEqual(TParaInfo()), !c.Confirm);
  }
}

TEST(ParaFormatDlgTest, TypedNegativeAndLargeValuesAreTaken) {
  TParaFormatDlg dialog;
  const auto type = [](QSpinBox* Box, const char* Text) {
    Box->selectAll();
    QTest::keyClicks(Box, Text);
    // Makes the spin box turn its pending text into a value now, without waiting for Return or a
    // loss of focus.
    Box->interpretText();
  };
  type(dialog.FirstIndent, "-1200");
  type(dialog.LeftIndent, "100000");
  TParaInfo para;
  DialogToPara(dialog, para);
  EXPECT_EQ(para.FirstIndent, -1200);
  EXPECT_EQ(para.LeftIndent, 100000);
}

}  // namespace
}  // namespace larderix
