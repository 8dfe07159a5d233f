// Opening, making and closing books, the recent list's commands and the settings
// dialog.

#include <filesystem>

#include <QFileInfo>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMessageBox>
#include <QTabWidget>
#include <QTreeWidget>

#include "app/bookstore/BookDatabase.h"
#include "app/bookwindow/BookForm.h"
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

QList<TBookForm*> TLarderixMainForm::FrameOrder() const {
  QList<TBookForm*> windows;
  for (QMdiSubWindow* window : MdiArea->subWindowList(QMdiArea::StackingOrder))
    // A closed window stays in the list until it is deleted.
    if (auto* form = qobject_cast<TBookForm*>(window); form && !form->isHidden()) windows.prepend(form);
  return windows;
}

TBookForm* TLarderixMainForm::ActiveBookForm() const {
  auto* form = qobject_cast<TBookForm*>(MdiArea->currentSubWindow());
  // A window running over its rows takes no command until the run ends.
  return form && !form->isHidden() && !form->LongRunning() ? form : nullptr;
}

void TLarderixMainForm::ActivateFromOutside() {
  if (isMinimized()) setWindowState((windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
  show();
  raise();
  activateWindow();
}

bool TLarderixMainForm::IsFileOpen(const std::string& FileName) {
  for (TBookForm* window : FrameOrder()) {
    if (window->FileName() != FileName) continue;
    ShowMessageBox(this, "Информация", "Файл " + FileName + " уже открыт!", QMessageBox::Warning);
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
    // A folder is no book, but nothing is missing either.
    if (!std::filesystem::is_directory(fileName)) ShowNotFound(this, fileName);
    return;
  }
  if (OpenBookWindow(fileName, false)) MRUList.Remove(fileName);
  UpdateActions();
}

void TLarderixMainForm::actFileNewClick() {
  const std::optional<std::string> chosen = ChooseFileToSave(
      this, {QString::fromUtf8(kSaveDialogTitle), QString::fromUtf8(NewBookFilter), 1, "Новая книга", {}});
  if (!chosen) return;
  const std::string fileName = WithBookExtension(*chosen);
  // A book open here stays as it is: its window has the file, and its edits go there.
  if (IsFileOpen(fileName)) return;
  if (CreateBookDatabase(fileName)) OpenBookWindow(fileName, true);
  UpdateActions();
}

void TLarderixMainForm::actFileOpenClick() {
  const std::optional<std::string> chosen =
      ChooseFileToOpen(this, {QString(), QString::fromUtf8(OpenDialogFilter), 1, {}, {}});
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
  for (TBookForm* form : MdiArea->findChildren<TBookForm*>()) form->OnConfigChanged();
}

bool TLarderixMainForm::OpenBookWindow(const std::string& FileName, bool NewBook) {
  const bool onlyWindow = FrameOrder().isEmpty();
  auto* form = new TBookForm(*this);
  // The window bears its book's name from the start, also while the open asks its
  // questions (a repair, a password).
  form->SetCaption(QFileInfo(QString::fromStdString(FileName)).fileName().toStdString());
  MdiArea->addSubWindow(form);
  ConnectBookWindow(*form);
  if (onlyWindow)
    form->showMaximized();
  else
    form->show();
  try {
    if (NewBook)
      form->OpenDBAndLoadData(FileName);
    else
      form->Open(FileName);
    return true;
  } catch (const std::exception& error) {
    ShowErrorBox(this, error);
    // A window whose book did not open would only offer commands that fail.
    form->close();
    return false;
  }
}

void TLarderixMainForm::ConnectBookWindow(TBookForm& Form) {
  for (plat::TRichViewEdit* editor : {Form.edDescr, Form.edStruct, Form.edCook, Form.edComment}) {
    editor->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(editor, &QWidget::customContextMenuRequested, this, [this, editor](const QPoint& Where) {
      EditPopupMenu->popup(editor->viewport()->mapToGlobal(Where));
    });
  }
  // The enabling rules look at the selected node, at the shown page and at whether a
  // run over the rows holds the window.
  connect(&Form, &TBookForm::LongRunsEnded, &FActionUpdate, qOverload<>(&QTimer::start));
  connect(Form.TreeView, &QTreeWidget::currentItemChanged, &FActionUpdate, qOverload<>(&QTimer::start));
  connect(Form.PageControl, &QTabWidget::currentChanged, &FActionUpdate, qOverload<>(&QTimer::start));
}

bool TLarderixMainForm::actCloseAllClick() {
  for (TBookForm* form : FrameOrder()) {
    const std::string fileName = form->FileName();
    if (!form->close()) return false;
    // The window itself goes later, after the list may have been stored.
    if (!fileName.empty()) AddRecentFile(fileName);
  }
  return true;
}

}  // namespace larderix
