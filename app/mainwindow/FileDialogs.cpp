#include "app/mainwindow/FileDialogs.h"

#include <QFileDialog>
#include <QFileInfo>

#include "app/mainwindow/DialogFilters.h"
#include "app/mainwindow/FilePaths.h"

namespace larderix {
namespace {

// The folder of the file last chosen in any of the program's file dialogs: the next
// dialog opens there, as a person expects, rather than in the working folder.
std::string& LastFolder() {
  static std::string folder;
  return folder;
}

std::optional<std::string> RunFileDialog(QWidget* Parent, const TFileDialogRequest& Request,
                                         QFileDialog::AcceptMode Mode) {
  QFileDialog dialog(Parent, Request.Title);
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  dialog.setAcceptMode(Mode);
  dialog.setFileMode(Mode == QFileDialog::AcceptOpen ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
  const QStringList filters = QtNameFilters(Request.Filter);
  dialog.setNameFilters(filters);
  dialog.selectNameFilter(NameFilterAt(filters, Request.FilterIndex));
  const std::string& folder = Request.InitialDir.empty() ? LastFolder() : Request.InitialDir;
  if (!folder.empty()) dialog.setDirectory(QString::fromStdString(folder));
  if (!Request.FileName.empty()) dialog.selectFile(QString::fromStdString(Request.FileName));
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
  const std::string chosen = AbsoluteFilePath(dialog.selectedFiles().first().toStdString());
  LastFolder() = QFileInfo(QString::fromStdString(chosen)).absolutePath().toStdString();
  return chosen;
}

}  // namespace

std::optional<std::string> ChooseFileToOpen(QWidget* Parent, const TFileDialogRequest& Request) {
  return RunFileDialog(Parent, Request, QFileDialog::AcceptOpen);
}

std::optional<std::string> ChooseFileToSave(QWidget* Parent, const TFileDialogRequest& Request) {
  return RunFileDialog(Parent, Request, QFileDialog::AcceptSave);
}

}  // namespace larderix
