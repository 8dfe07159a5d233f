// Old-format books opened through the main window's open command: the open dialog,
// the question, the name of the new book in the save dialog, the book window named
// after it, the status line; and the ways out that leave no window.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <iterator>
#include <optional>

#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QTreeWidget>

#include "app/bookstore/OldBookMessages.h"
#include "app/bookwindow/BookForm.h"
#include "tests/app/dialogs/FileDialogAnswer.h"
#include "tests/app/mainwindow/MainFormFixture.h"

namespace larderix::test {
namespace {

using Strings = std::vector<std::string>;

const std::string kQuestionIcon = std::to_string(int(QMessageBox::Question));
const std::string kWarningIcon = std::to_string(int(QMessageBox::Warning));

std::string Confirmation(const std::string& Path) {
  return "Ларедикс 0.7.4|Внимание!\nФайл \"" + Path +
         "\" был создан в одной из предыдущих версий программы.\n"
         "Сейчас будет произведена конвертация файла в новый формат.\n"
         "Настоятельно рекомендуется сделать резервную копию открываемого файла,\n"
         "во избежание возможной потери данных.\n\nНачать конвертацию файла?|" +
         kQuestionIcon;
}

class MainFormOldFormatTest : public testing::Test {
protected:
  // The fixture Name copied into the test's folder as a user has it: with the book
  // extension, so that the open dialog's filter shows it beside the books it lists.
  std::string OldBook(const std::string& Name) {
    const std::string path = Fixture.Folder().File(std::filesystem::path(Name).stem().string() + ".lrx");
    std::filesystem::copy_file(OldBookPath(Name), path);
    return path;
  }

  // Runs "Открыть" choosing Path in the open dialog, then NewName in the save dialog
  // the conversion shows (cancelled when empty; none expected without NewName); notes
  // what the save dialog offered.
  void OpenThroughDialogs(const std::string& Path, std::optional<std::string> NewName) {
    AnswerFileDialog(Path, [this, NewName](QFileDialog&) {
      if (!NewName) return;
      AnswerFileDialog(*NewName, [this](QFileDialog& Save) {
        Offered = Save.windowTitle().toStdString() + " / " + Save.nameFilters().join('|').toStdString() + " / " +
                  OfferedFileName(Save).toStdString();
        OfferedFolder = Save.directory().canonicalPath().toStdString();
      });
    });
    Fixture.Act("actFileOpen").trigger();
  }

  MainFormFixture Fixture;
  BoxRecorder Boxes{QMessageBox::Yes};
  std::string Offered;
  std::string OfferedFolder;
};

TEST_F(MainFormOldFormatTest, TheOpenCommandConvertsIntoANamedBookWindow) {
  for (int version : {1, 7}) {
    SCOPED_TRACE("version " + std::to_string(version));
    const std::string name = "six-items-v" + std::to_string(version) + ".bin";
    const std::string path = OldBook(name);
    const std::string bytes = FileBytes(path);
    const std::string target = Fixture.Folder().File("Новая " + std::to_string(version));
    Boxes.Boxes.clear();
    OpenThroughDialogs(path, target);

    // The old book's name and folder are offered.
    EXPECT_EQ(Offered, "Сохранить как... / Ларедикс (*.lrx)|Все файлы (*) / six-items-v" + std::to_string(version));
    EXPECT_EQ(OfferedFolder, QFileInfo(QString::fromStdString(path)).canonicalPath().toStdString());
    // Version 7 asks nothing; its texts cannot be read, which the warning says last.
    std::string warning = BodiesLeftEmptyText(std::filesystem::path(path).filename().string(), 6);
    std::replace(warning.begin(), warning.end(), '\r', '\n');
    EXPECT_EQ(Boxes.Boxes, version == 1 ? Strings{Confirmation(path)}
                                        : Strings{"Конвертация|" + warning + "|" + kWarningIcon});

    ASSERT_EQ(Fixture.WindowTitles(), (Strings{"Новая " + std::to_string(version) + ".lrx"}));
    TBookForm& form = *Fixture.Form().FrameOrder().front();
    EXPECT_EQ(form.FileName(), target + ".lrx");
    EXPECT_EQ(Fixture.Form().StatusBarLabel->text().toStdString().rfind("Файл загружен за ", 0), 0u)
        << Fixture.Form().StatusBarLabel->text().toStdString();
    ASSERT_NE(form.TreeView->currentItem(), nullptr);
    EXPECT_EQ(form.TreeView->currentItem()->text(0).toStdString(), "Супы");
    EXPECT_EQ(form.TreeView->topLevelItemCount(), 2);
    EXPECT_EQ(FileBytes(path), bytes);
    Fixture.Form().actCloseAllClick();
  }
}

TEST_F(MainFormOldFormatTest, ADeclinedQuestionOrACancelledNameLeavesNoWindowAndNoFile) {
  const std::string path = OldBook("six-items-v1.bin");
  Boxes.Answer = QMessageBox::No;
  OpenThroughDialogs(path, std::nullopt);
  EXPECT_EQ(Boxes.Boxes, (Strings{Confirmation(path), "Ларедикс 0.7.4|Открытие файла прервано|" + kErrorIcon}));
  EXPECT_TRUE(Offered.empty());
  EXPECT_TRUE(Fixture.WindowTitles().empty());

  Boxes.Answer = QMessageBox::Yes;
  Boxes.Boxes.clear();
  OpenThroughDialogs(path, "");
  EXPECT_EQ(Boxes.Boxes, (Strings{Confirmation(path)}));
  EXPECT_FALSE(Offered.empty());
  EXPECT_TRUE(Fixture.WindowTitles().empty());
  // The settings file and the old book only.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(Fixture.Folder().Path()), {}), 2);
}

}  // namespace
}  // namespace larderix::test
