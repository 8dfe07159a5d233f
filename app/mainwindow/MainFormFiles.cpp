// Opening, making and closing books, the recent list's commands and the settings
// dialog.

#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMessageBox>

#include "app/bookstore/BookDatabase.h"
#include "app/dialogs/ErrorBox.h"
#include "app/dialogs/SetupForm.h"
#include "app/mainwindow/FileDialogs.h"
#include "app/mainwindow/FilePaths.h"
#include "app/mainwindow/LarderixMainForm.h"
#include "app/settings/Config.h"

namespace larderix {
namespace {

const char* const OpenDialogFilter =
    "Все известные форматы|*.lrx;*.xtq|Ларедикс (*.lrx)|*.lrx|Orvena CookBook (*.xtq)|*.xtq|Все файлы (*.*)|*.*";
const char* const NewBookFilter = "Ларедикс (*.lrx)|*.lrx|Все файлы|*.*";
const char* const SaveDialogTitle = "Сохранить как...";

void ShowNotFound(QWidget* Parent, const std::string& FileName) {
  ShowErrorBox(Parent, "Файл '" + FileName + "' не найден.");
}

// A name whose file-name part has no extension gets ".lrx".
std::string WithBookExtension(const std::string& FileName) {
  const std::size_t slash = FileName.rfind('/');
  const std::size_t dot = FileName.rfind('.');
  if (dot != std::string::npos && (slash == std::string::npos || dot > slash)) return FileName;
  return FileName + ".lrx";
}

}  // namespace

QList<QMdiSubWindow*> TLarderixMainForm::FrameOrder() const {
  QList<QMdiSubWindow*> windows = MdiArea->subWindowList(QMdiArea::StackingOrder);
  std::reverse(windows.begin(), windows.end());
  return windows;
}

void TLarderixMainForm::ActivateFromOutside() {
  if (isMinimized()) setWindowState((windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
  show();
  raise();
  activateWindow();
}

bool TLarderixMainForm::IsFileOpen(const std::string& FileName) {
  for (QMdiSubWindow* window : FrameOrder()) {
    if (BookWindowFileName(*window) != FileName) continue;
    QMessageBox::warning(this, QStringLiteral("Информация"),
                         QString::fromStdString("Файл " + FileName + " уже открыт!"));
    if (window->isMinimized()) window->showNormal();
    MdiArea->setActiveSubWindow(window);
    return true;
  }
  return false;
}

void TLarderixMainForm::LoadFile(const std::string& aFileName) {
  const std::string fileName = AbsoluteFilePath(aFileName);
  if (IsFileOpen(fileName)) return;
  if (!IsExistingFile(fileName)) {
    ShowNotFound(this, fileName);
    return;
  }
  if (OpenBookWindow(fileName, false)) MRUList.Remove(fileName);
  UpdateActions();
}

void TLarderixMainForm::actFileNewClick() {
  const std::optional<std::string> chosen = ChooseFileToSave(
      this, {QString::fromUtf8(SaveDialogTitle), QString::fromUtf8(NewBookFilter), 1, "Новая книга"});
  if (!chosen) return;
  const std::string fileName = WithBookExtension(*chosen);
  // A book open here stays as it is: its window has the file, and its edits go there.
  if (IsFileOpen(fileName)) return;
  if (CreateBookDatabase(fileName)) OpenBookWindow(fileName, true);
  UpdateActions();
}

void TLarderixMainForm::actFileOpenClick() {
  const std::optional<std::string> chosen =
      ChooseFileToOpen(this, {QString(), QString::fromUtf8(OpenDialogFilter), 1, {}});
  if (chosen && !IsFileOpen(*chosen)) LoadFile(*chosen);
}

void TLarderixMainForm::MRUListClick(const std::string& FileName) {
  if (IsExistingFile(FileName))
    LoadFile(FileName);
  else
    ShowNotFound(this, FileName);
}

void TLarderixMainForm::actSetupClick() {
  TSetupForm dialog(*Config, this);
  if (dialog.exec() != QDialog::Accepted) return;
  ConfigChanged();
}

void TLarderixMainForm::AddRecentFile(const std::string& FileName) { MRUList.Add(FileName); }

}  // namespace larderix
