/*
 * Runs the open and save dialogs through one shared routine, RunFileDialog, which differs between
 * the two just in its accept and file modes. It sets up the filters, the folder and the file name
 * from the request, then returns the chosen path made absolute. The settings object links one call
 * to the next: an accepted choice stores its folder there, and StartFolder reads it back.
 */
#include "app/mainwindow/FileDialogs.h"

#include <filesystem>
#include <system_error>

#include <QFileDialog>

#include "app/mainwindow/DialogFilters.h"
#include "app/mainwindow/FilePaths.h"
#include "app/settings/Config.h"

namespace larderix {
namespace {

// The folder a dialog opens in: the request's own, else the folder of the file last
// chosen (kept in the settings) while it still exists, else the dialog's own choice.
std::string StartFolder(const TFileDialogRequest& Request) {
  if (!Request.InitialDir.empty()) return Request.InitialDir;
  // Config is null once the main window has freed the settings.
  if (!Config || Config->LastFolder.empty()) return {};
  // With an error code the check does not throw: a folder that cannot be examined counts as gone.
  std::error_code error;
  return std::filesystem::is_directory(Config->LastFolder, error) ? Config->LastFolder : std::string();
}

void RememberFolderOf(const std::string& ChosenFile) {
  if (Config) Config->LastFolder = std::filesystem::path(ChosenFile).parent_path().string();
}

std::optional<std::string> RunFileDialog(QWidget* Parent, const TFileDialogRequest& Request,
                                         QFileDialog::AcceptMode Mode) {
  QFileDialog dialog(Parent, Request.Title);
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  dialog.setAcceptMode(Mode);
  dialog.setFileMode(Mode == QFileDialog::AcceptOpen ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
  const QStringList filters = QtNameFilters(Request.Filter);
  dialog.setNameFilters(filters);
  // The filters must be in place before one of them can be selected.
  dialog.selectNameFilter(NameFilterAt(filters, Request.FilterIndex));
  const std::string folder = StartFolder(Request);
  // The folder is set before the file name, so that a bare name is taken within it.
  if (!folder.empty()) dialog.setDirectory(QString::fromStdString(folder));
  if (!Request.FileName.empty()) dialog.selectFile(QString::fromStdString(Request.FileName));
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
  const std::string chosen = AbsoluteFilePath(dialog.selectedFiles().first().toStdString());
  // Reached after an acceptance only, so a cancelled dialog leaves the remembered folder alone.
  RememberFolderOf(chosen);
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
