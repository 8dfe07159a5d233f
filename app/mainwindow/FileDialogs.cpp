#include "app/mainwindow/FileDialogs.h"

#include <QFileDialog>

#include "app/mainwindow/DialogFilters.h"
#include "app/mainwindow/FilePaths.h"

namespace larderix {
namespace {

std::optional<std::string> RunFileDialog(QWidget* Parent, const TFileDialogRequest& Request,
                                         QFileDialog::AcceptMode Mode) {
  QFileDialog dialog(Parent, Request.Title);
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  dialog.setAcceptMode(Mode);
  dialog.setFileMode(Mode == QFileDialog::AcceptOpen ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
  const QStringList filters = QtNameFilters(Request.Filter);
  dialog.setNameFilters(filters);
  dialog.selectNameFilter(NameFilterAt(filters, Request.FilterIndex));
  if (!Request.InitialDir.empty()) dialog.setDirectory(QString::fromStdString(Request.InitialDir));
  if (!Request.FileName.empty()) dialog.selectFile(QString::fromStdString(Request.FileName));
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
  return AbsoluteFilePath(dialog.selectedFiles().first().toStdString());
}

}  // namespace

std::optional<std::string> ChooseFileToOpen(QWidget* Parent, const TFileDialogRequest& Request) {
  return RunFileDialog(Parent, Request, QFileDialog::AcceptOpen);
}

std::optional<std::string> ChooseFileToSave(QWidget* Parent, const TFileDialogRequest& Request) {
  return RunFileDialog(Parent, Request, QFileDialog::AcceptSave);
}

}  // namespace larderix
