// The program's file dialogs open where the user chose a file last, unless the caller
// names a folder; a cancelled dialog leaves that place as it was.

#include "app/mainwindow/FileDialogs.h"

#include <gtest/gtest.h>

#include <fstream>

#include <QDir>
#include <QFileDialog>

#include "tests/app/dialogs/FileDialogAnswer.h"
#include "tests/support/TempDir.h"

namespace larderix {
namespace {

using test::AnswerFileDialog;

std::string Canonical(const std::string& Folder) { return QDir(QString::fromStdString(Folder)).canonicalPath().toStdString(); }

TEST(FileDialogsTest, ADialogWithoutAFolderOpensWhereTheLastFileWasChosen) {
  qdb::test::TempDir first, second;
  const std::string book = first.File("книга.lrx");
  std::ofstream(book) << "x";
  const TFileDialogRequest anywhere{QString(), QStringLiteral("Все файлы|*.*"), 1, {}, {}};
  std::string shown;
  const auto noteFolder = [&](QFileDialog& Dialog) { shown = Canonical(Dialog.directory().absolutePath().toStdString()); };

  AnswerFileDialog(book);
  EXPECT_EQ(ChooseFileToOpen(nullptr, anywhere), book);
  AnswerFileDialog(second.File("новая.lrx"), noteFolder);
  EXPECT_EQ(ChooseFileToSave(nullptr, anywhere), second.File("новая.lrx"));
  EXPECT_EQ(shown, Canonical(first.Path()));

  // A named folder wins; a cancelled dialog changes nothing.
  TFileDialogRequest inFirst = anywhere;
  inFirst.InitialDir = first.Path();
  AnswerFileDialog("", noteFolder);
  EXPECT_EQ(ChooseFileToOpen(nullptr, inFirst), std::nullopt);
  EXPECT_EQ(shown, Canonical(first.Path()));
  AnswerFileDialog("", noteFolder);
  EXPECT_EQ(ChooseFileToOpen(nullptr, anywhere), std::nullopt);
  EXPECT_EQ(shown, Canonical(second.Path()));
}

}  // namespace
}  // namespace larderix
