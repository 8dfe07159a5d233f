// What the book windows ask of the main window (TBookFormHost).

#include <QDesktopServices>
#include <QLabel>
#include <QUrl>

#include "app/bookwindow/BookForm.h"
#include "app/dialogs/ErrorBox.h"
#include "app/dialogs/PicturePropForm.h"
#include "app/mainwindow/FileDialogs.h"
#include "app/mainwindow/LarderixMainForm.h"
#include "platform/rtl/Exception.h"

namespace larderix {

void TLarderixMainForm::SetStatusText(const std::string& Text) {
  StatusBarLabel->setText(QString::fromStdString(Text));
}

std::string TLarderixMainForm::ExecuteSaveDialog(const std::string& Filter, const std::string& FileName,
                                                 const std::string& InitialDir) {
  return ChooseFileToSave(this, {QString::fromUtf8(kSaveDialogTitle), QString::fromStdString(Filter), 1, FileName,
                                 InitialDir})
      .value_or(std::string());
}

void TLarderixMainForm::AddRecentFile(const std::string& FileName) { MRUList.Add(FileName); }

QByteArray TLarderixMainForm::HttpGet(const std::string& Url, const plat::THttpWaitLimit& Limit) {
  return IdHTTP.Get(Url, Limit);
}

void TLarderixMainForm::OpenWebLink(const std::string& Url) {
  QDesktopServices::openUrl(QUrl(QString::fromStdString(Url)));
}

bool TLarderixMainForm::EditPictureProperties(plat::TCustomRichViewEdit& Editor) {
  if (!PicturePropForm->SetPictureProperties(Editor) || PicturePropForm->exec() != QDialog::Accepted) return false;
  PicturePropForm->GetPictureProperties(Editor);
  return true;
}

// A conversion the user cancelled, and an import that is not there, leave the window
// without a book: it closes, as after a failed open.
void TLarderixMainForm::OpenOldFormat(TBookForm& Form, const std::string& FileName) {
  Form.OpenOldFormat(FileName);
  if (!Form.DB.Connected()) Form.close();
}

void TLarderixMainForm::ImportOrvenaCookBook(TBookForm& Form, const std::string& FileName) {
  Form.ImportOrvenaCookBook(FileName);
  Form.close();
}

}  // namespace larderix
