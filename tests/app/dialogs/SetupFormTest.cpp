/*
 * Tests the settings dialog on top of a real TConfig whose file lies in a temporary folder. The
 * dialog works on its own style sheet, RVS: choosing an element, by the combo box or by a click on
 * the sample recipe, decides which style the font, colour and paragraph controls change. Save
 * carries the sheet and the options into the settings object and its file, while Cancel and
 * closing leave both as they were. The tests therefore compare three places: the controls, the
 * settings in memory and the bytes on disk.
 */
#include "app/dialogs/SetupForm.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include <QAbstractTextDocumentLayout>
#include <QCheckBox>
#include <QComboBox>
#include <QMessageBox>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTest>
#include <QTextBlock>

#include "app/dialogs/ParaFormatDlg.h"
#include "app/settings/Config.h"
#include "platform/richtext/RVColorCombo.h"
#include "platform/richtext/RVDialogs.h"
#include "platform/richtext/RichView.h"
#include "tests/app/dialogs/WhenModal.h"
#include "tests/app/settings/ConfigDescription.h"
#include "tests/app/settings/ScopedEnv.h"
#include "tests/app/settings/SettingsFiles.h"
#include "tests/support/TempDir.h"

namespace larderix {
namespace {

using qdb::test::TempDir;
using test::DescribeConfig;
using test::DescribeItemStyle;
using test::ReadFile;
using test::WhenModal;

// A loaded settings object on a settings file of its own, and the dialog over it.
class SetupFormTest : public testing::Test {
protected:
  // The settings must be loaded before the dialog is built, because it takes its first values from
  // them.
  SetupFormTest() {
    Settings = std::make_unique<TConfig>(FProgramFolder.File("larderix"));
    Settings->Load();
    // A known starting value: ChangeStyles ticks the matching box, so a saved change can be told
    // from an unchanged one.
    Settings->isLoadLast = false;
    // Puts the file on disk in step with the object, so that the cancel test has bytes to compare.
    Settings->Save();
    Form = std::make_unique<TSetupForm>(*Settings);
    // Large enough for the whole sample recipe and a blank strip under it, as the mouse tests
    // click at real positions.
    Form->resize(900, 1000);
    Form->show();
    // Brings the page with the sample to the front; the clicks are aimed at its visible text.
    Form->Pages->setCurrentWidget(Form->pgEditor);
  }

  std::string SettingsFile() const { return Settings->IniFile->FileName(); }

  // A left press on the second character of sample item ItemNo (one per paragraph).
  void ClickItem(int ItemNo, Qt::MouseButton Button = Qt::LeftButton) {
    // With one item per paragraph, the item number is also the number of the text block.
    // cursorRect answers in viewport coordinates, and the viewport is the widget that gets the
    // click.
    plat::TRichView& view = *Form->RichView;
    QTextCursor cursor(view.document()->findBlockByNumber(ItemNo));
    cursor.movePosition(QTextCursor::NextCharacter);
    QTest::mouseClick(view.viewport(), Button, {}, view.cursorRect(cursor).center());
  }

  // A new font for the current element, a colour and the justified paragraph for
  // element 3, all in the dialog's own sheet.
  void ChangeStyles() {
    Form->ElementComboBox->setCurrentIndex(0);
    // Set up before the button is clicked, since the click does not return until the font dialog
    // is closed.
    WhenModal<plat::TRVFontDialog>([](plat::TRVFontDialog& dialog) {
      dialog.Size->setValue(33);
      dialog.Italic->setChecked(true);
      dialog.accept();
    });
    Form->btnFont->click();
    // Item 4 is the second ingredient line and belongs to element 3, so the colour and the
    // paragraph below go to that element and no longer to the title.
    ClickItem(4);
    Form->FontColorCombo->SetColor(plat::clBlue);
    // Calls the change handler itself, so that the new colour reaches the style of the current
    // element.
    Form->FontColorCombo->OnColorChange();
    WhenModal<TParaFormatDlg>([](TParaFormatDlg& dialog) {
      dialog.Alignment->setCurrentIndex(dialog.Alignment->findText("по ширине"));
      dialog.OkBtn->click();
    });
    Form->btnPara->click();
    Form->cbOpenLast->setChecked(true);
  }

  // The order matters. Both folders and the variable exist before the constructor body creates the
  // settings, which keeps them away from the user's own configuration. The form works on the
  // settings and is declared after them, so it is destroyed first.
  TempDir FProgramFolder;
  TempDir FConfigHome;
  test::ScopedEnv FConfigHomeVariable{"XDG_CONFIG_HOME", FConfigHome.Path().c_str()};
  std::unique_ptr<TConfig> Settings;
  std::unique_ptr<TSetupForm> Form;
};

TEST_F(SetupFormTest, OpensOnTheOptionsWithTheSettingsAndTheSampleRecipe) {
  // A new dialog, because the fixture has already switched its own to the other page.
  TSetupForm fresh(*Settings);
  fresh.show();
  EXPECT_EQ(fresh.windowTitle(), "Настройка");
  EXPECT_EQ(fresh.Pages->currentWidget(), fresh.pgMain);
  EXPECT_EQ(fresh.Pages->tabText(0), "Параметры");
  EXPECT_EQ(fresh.Pages->tabText(1), "Настройка шаблона");
  EXPECT_EQ(fresh.cbSingleInstance->text(), "Запускать только одну копию программы");
  EXPECT_TRUE(fresh.cbSingleInstance->isChecked());
  EXPECT_EQ(fresh.cbOpenLast->text(), "При запуске программы загружать последний редактируемый файл");
  EXPECT_FALSE(fresh.cbOpenLast->isChecked());
  EXPECT_EQ(fresh.ButtonSave->text(), "Сохранить");
  EXPECT_TRUE(fresh.ButtonSave->isDefault());
  EXPECT_EQ(fresh.ButtonCancel->text(), "Отмена");
  EXPECT_EQ(fresh.btnFont->text(), "Шрифт...");
  EXPECT_EQ(fresh.btnPara->text(), "Абзац...");

  QStringList elements;
  for (int i = 0; i < fresh.ElementComboBox->count(); ++i) elements << fresh.ElementComboBox->itemText(i);
  EXPECT_EQ(elements, QStringList({"Название рецепта", "Описание", "Заголовок \"Состав\"", "Состав",
                                   "Заголовок \"Приготовление\"", "Приготовление", "Заголовок \"Примечание\"",
                                   "Примечание"}));
  EXPECT_EQ(fresh.ElementComboBox->currentIndex(), 0);
  EXPECT_EQ(fresh.FontColorCombo->Color(), 0x003399);  // red 99, green 33, blue 00
  EXPECT_EQ(fresh.FontColorCombo->currentText(), "Свой цвет");
  EXPECT_EQ(fresh.BackColorCombo->Color(), Settings->BackGround);

  // One row per item of the sample. The element number is expected as both the text style and the
  // paragraph style, which is what ties a clicked item to its entry in the combo box.
  const struct {
    int Element;
    std::u16string Text;
  } items[] = {{0, u"Название рецепта"},
               {1, u"краткое описание рецепта"},
               {2, u"Состав"},
               {3, u"свиное филе - 800-1000г.,"},
               {3, u"яйцо - 2-3 шт.,"},
               {3, u"мука для панировки,растительное масло для жарки,"},
               {3, u"соль, перец"},
               {4, u"Приготовление"},
               {5, u"Свиное филе нарезать поперек волокон на кусочки толщиной 1-1,5 см. Каждый кусочек мяса "
                   u"отбить, затем посолить и поперчить."},
               {5, u"Кусочки отбитого мяса обмакивать в муку, а затем в яйцо и обжаривать на сковороде с обеих "
                   u"сторон на растительном масле до образования золотистой корочки."},
               {6, u"Примечание"},
               {7, u"Рецепт из Ларедикса"}};
  // Stops the test on a wrong count, before the loop asks for items by number.
  ASSERT_EQ(fresh.RichView->ItemCount(), 12);
  for (int i = 0; i < 12; ++i) {
    EXPECT_EQ(fresh.RichView->GetItemText(i), items[i].Text) << i;
    EXPECT_EQ(fresh.RichView->GetItemStyle(i), items[i].Element) << i;
    EXPECT_EQ(fresh.RichView->GetItemPara(i), items[i].Element) << i;
  }
  // Copies entry 5 of the dialog's sheet into an item style, so that it can be compared with the
  // settings in the same written form.
  EXPECT_EQ(DescribeItemStyle({std::make_unique<plat::TFontInfo>(fresh.RVS.TextStyles[5]),
                               std::make_unique<plat::TParaInfo>(fresh.RVS.ParaStyles[5])}),
            DescribeItemStyle(Settings->stCook));
}

TEST_F(SetupFormTest, ItemsSelectTheirElements) {
  // Several items can share an element: the four ingredient lines are element 3, the two cooking
  // steps element 5.
  const int elementOfItem[] = {0, 1, 2, 3, 3, 3, 3, 4, 5, 5, 6, 7};
  for (int item = 11; item >= 0; --item) {
    // Moves the selection away first, so that the click has to bring it back. Item 11 belongs to
    // element 7 and starts from 0; the others start from 7.
    Form->ElementComboBox->setCurrentIndex(item == 11 ? 0 : 7);
    ClickItem(item);
    EXPECT_EQ(Form->ElementComboBox->currentIndex(), elementOfItem[item]) << item;
    EXPECT_EQ(Form->FontColorCombo->Color(), Form->RVS.TextStyles[elementOfItem[item]].Color) << item;
  }
  // Under the text, no item, beyond the last, or another button: the selection stays.
  plat::TRichView& view = *Form->RichView;
  const int textBottom = static_cast<int>(view.document()->documentLayout()->documentSize().height());
  // Makes sure that the strip below the text is really there, or the next click would miss the
  // viewport.
  ASSERT_LT(textBottom + 20, view.viewport()->height());
  QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, QPoint(40, textBottom + 10));
  EXPECT_EQ(Form->ElementComboBox->currentIndex(), 0);
  // The numbers just outside the valid 0 to 11. No click on the sample can be counted on to yield
  // them, so the handler is called directly.
  for (int item : {-1, 12}) {
    Form->RichViewRVMouseDown(Qt::LeftButton, item);
    EXPECT_EQ(Form->ElementComboBox->currentIndex(), 0) << item;
  }
  // Item 9 belongs to element 5; had the right button selected it, the index would no longer be 0,
  // where the loop above ended.
  ClickItem(9, Qt::RightButton);
  EXPECT_EQ(Form->ElementComboBox->currentIndex(), 0);
}

TEST_F(SetupFormTest, SaveStoresTheChangedStylesInTheSettingsAndTheFile) {
  ChangeStyles();
  Form->ButtonSave->click();
  EXPECT_EQ(Form->result(), QDialog::Accepted);
  EXPECT_EQ(Settings->stTitle.Font->Size, 33);
  EXPECT_EQ(Settings->stTitle.Font->Style, plat::fsItalic);
  EXPECT_EQ(Settings->stTitle.Font->CharSet, 204);  // Qt fonts have none; it stays
  EXPECT_EQ(Settings->stStruct.Font->Color, plat::clBlue);
  EXPECT_EQ(Settings->stStruct.Para->Alignment, plat::TRVAlignment::rvaJustify);
  EXPECT_TRUE(Settings->isLoadLast);

  // A second object reads the file from the same program path, which proves that the changes were
  // written and not just kept in memory.
  TConfig reloaded(FProgramFolder.File("larderix"));
  reloaded.Load();
  EXPECT_EQ(DescribeConfig(reloaded), DescribeConfig(*Settings));
  const std::string file = ReadFile(SettingsFile());
  // Cut from the section's header on, so that a match in an earlier section does not count. If the
  // header is absent, substr throws and the test fails.
  const std::string structSection = file.substr(file.find("[Viewer StyleStruct]"));
  EXPECT_NE(structSection.find("Align=3"), std::string::npos);
  EXPECT_NE(file.substr(file.find("[Viewer StyleTitle]")).find("Size=33"), std::string::npos);
}

TEST_F(SetupFormTest, CancelAndCloseLeaveTheSettingsAndTheFile) {
  const std::string before = DescribeConfig(*Settings);
  const std::string bytes = ReadFile(SettingsFile());
  // The button and the window's own close must both end in Rejected and change nothing.
  for (bool byClose : {false, true}) {
    ChangeStyles();
    if (byClose)
      Form->close();
    else
      Form->ButtonCancel->click();
    EXPECT_EQ(Form->result(), QDialog::Rejected);
    EXPECT_EQ(DescribeConfig(*Settings), before);
    EXPECT_EQ(ReadFile(SettingsFile()), bytes);
    // Shown again, because the clicks of the next round need a visible form.
    Form->show();
  }
}

TEST_F(SetupFormTest, AnUnwritableSettingsFileIsReportedAndTheDialogEndsWithOk) {
  // A folder now takes the file's name, so opening it for writing fails whatever the user's
  // rights.
  std::filesystem::remove(SettingsFile());
  std::filesystem::create_directory(SettingsFile());  // root may write anywhere, not over a folder
  Form->cbOpenLast->setChecked(true);
  QString shown, caption;
  // The message box is modal and would hold up the click on Save, so its answer is prepared first
  // and its texts are copied out before it closes.
  WhenModal<QMessageBox>([&](QMessageBox& box) {
    shown = box.text();
    caption = box.windowTitle();
    box.accept();
  });
  Form->ButtonSave->click();
  EXPECT_EQ(shown.toStdString(), "Unable to write to " + SettingsFile());
  EXPECT_EQ(caption, "Ларедикс 0.7.4");
  EXPECT_EQ(Form->result(), QDialog::Accepted);
  // The failure concerns the file alone: the settings in memory have taken the new value.
  EXPECT_TRUE(Settings->isLoadLast);
}

}  // namespace
}  // namespace larderix
