// TBookForm: compression of the book's pictures, of the item in the editors (an edit
// that the commit stores) or of every row with the progress window and Stop. A row is
// rewritten whole or not at all: a part that fails takes the row's edit back.

#include "app/bookwindow/BookForm.h"
#include "app/bookwindow/BookFormHost.h"
#include "app/bookwindow/GroupedCommits.h"
#include "app/bookwindow/ImageCompression.h"
#include "app/dialogs/ConvertImagesForm.h"
#include "app/dialogs/ErrorBox.h"
#include "app/progress/Visual.h"
#include "platform/rtl/Format.h"

namespace larderix {
namespace {

const char* const kTemplateWaitText = "Подождите пожалуйста...";
const char* const kFinishedStatus = "Конвертация картинок завершена.";
const char* const kTemplateBodyFields[] = {"Descr", "Struct", "Cook", "Comment"};

}  // namespace

void TBookForm::ConvertImages() {
  TConvertImagesForm& dialog = FHost.ConvertImagesDialog();
  if (dialog.exec() != QDialog::Accepted) return;
  if (dialog.ScopeIndex() == 0) {
    ConvertCurrentImages();
    FHost.SetStatusText(kFinishedStatus);
  } else {
    FHost.SetStatusText(ConvertAllImages());
  }
}

void TBookForm::ConvertCurrentImages() {
  TImageCompression done;
  for (plat::TRichViewEdit* editor : {edDescr, edStruct, edCook, edComment}) done += CompressEditorImages(*editor);
  if (done.Converted > 0) isModified = true;
  PostCurrentItem();
}

std::string TBookForm::ConvertAllImages() {
  TLongRun run(*this);
  if (!PostCurrentItem()) return kFinishedStatus;
  const int count = TblRecipes.RecordCount();
  TVisual visual(this);
  visual.Start("Обработка картинок", kTemplateWaitText, TVisual::kStopButton, count);
  SaveTablePosition();
  std::string error;
  int done = 0;
  try {
    TGroupedCommits groups(DB);
    try {
      for (TblRecipes.First(); !TblRecipes.Eof(); TblRecipes.Next(), ++done) {
        if (!visual.NextVisual()) break;
        visual.SetText(kTemplateWaitText + plat::Format("\n\r обработано %d из %d записей.", {done, count}));
        groups.BeforeRow();
        TblRecipes.Edit();
        try {
          for (const char* field : kTemplateBodyFields) CompressFieldImages(TblRecipes, field, *tmpRV);
          TblRecipes.Post();
        } catch (...) {
          TblRecipes.Cancel();
          throw;
        }
        groups.RowDone();
      }
    } catch (const std::exception& Error) {
      error = std::string(Error.what()) + "\n\rРецепт: " + CurrentRowName();
    }
    // The rows converted before a failing one stay so.
    groups.Finish();
  } catch (const std::exception& Error) {
    if (error.empty()) error = Error.what();
  }
  if (!error.empty()) ShowErrorBox(this, error);
  RestoreTablePosition();
  ShowCurrentItem();
  visual.Stop();
  ShowMessageBox(this, "Информация",
                 "Конвертация картинок завершена\rДля уменьшения размера файла, сохраните его под новым "
                 "именем.\rМеню \"Файл -> Сохранить как...\".",
                 QMessageBox::Information);
  // A run stopped part way says how far it got: the later rows keep their bitmaps.
  if (visual.isStoped) return plat::Format("Конвертация картинок остановлена: обработано %d из %d записей.", {done, count});
  return kFinishedStatus;
}

}  // namespace larderix
