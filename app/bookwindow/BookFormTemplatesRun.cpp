// TBookForm: the template commands. Each row is restyled by ApplyTemplateCurRec and
// the sheet that gained the template's styles is stored in the same transaction as
// the rows that use them. A row whose part could not be restyled is counted and the
// first is told, instead of the plain "Шаблон применен".

#include <QTreeWidget>

#include "app/bookstore/BookStyleSheet.h"
#include "app/bookwindow/BookForm.h"
#include "app/bookwindow/BookFormHost.h"
#include "app/bookwindow/GroupedCommits.h"
#include "app/dialogs/ErrorBox.h"
#include "app/progress/EngineText.h"
#include "app/progress/Visual.h"
#include "platform/rtl/Format.h"

namespace larderix {
namespace {

const char* const kTemplateApplied = "Шаблон применен";

}  // namespace

void TBookForm::TTemplateFaults::Note(const std::string& RowName, const std::string& Fault) {
  if (Fault.empty()) return;
  if (Rows++ == 0) First = "Не удалось применить шаблон к рецепту \"" + RowName + "\":\r" + Fault;
}

void TBookForm::ReportTemplateRun(const TTemplateFaults& Faults, int Done, int Count) {
  std::string status;
  if (Done < Count) {
    // A run stopped part way says how far it got: the rest of the book is as it was.
    status = plat::Format("Остановлено: шаблон применен к %d из %d записей", {Done, Count});
    if (Faults.Rows > 0) status += plat::Format(", с ошибками: %d", {Faults.Rows});
  } else {
    status = Faults.Rows == 0 ? kTemplateApplied : plat::Format("Шаблон применен с ошибками: %d", {Faults.Rows});
  }
  FHost.SetStatusText(status);
  if (Faults.Rows > 0) ShowMessageBox(this, ApplicationTitle, Faults.First, QMessageBox::Warning);
}

std::string TBookForm::CurrentRowName() {
  return EngineText(TblRecipes.FieldByName("Name")->AsString()).toStdString();
}

void TBookForm::TplCurrent() {
  if (!PostCurrentItem()) return;
  TTemplateFaults faults;
  const TNodeData* data = NodeDataOf(TreeView->currentItem());
  if (data && LocateItem(data->ID)) {
    TGroupedCommits commit(DB, [this] { SaveStyles(TblSettings, *tmpRV); });
    commit.BeforeRow();
    faults.Note(CurrentRowName(), ApplyTemplateCurRec());
    commit.Finish();
  }
  ShowCurrentItem();
  ReportTemplateRun(faults, 1, 1);
}

void TBookForm::TplAll() {
  TLongRun run(*this);
  if (!PostCurrentItem()) return;
  const int count = TblRecipes.RecordCount();
  TVisual visual(this);
  visual.Start("Форматирование", "Применяю шаблон...", TVisual::kStopButton, count);
  SaveTablePosition();
  TTemplateFaults faults;
  int done = 0;
  std::string error;
  try {
    // The sheet goes with the first group and with every later one after it grew.
    int storedTextStyles = -1, storedParaStyles = -1;
    TGroupedCommits groups(DB, [&] {
      if (rvStyle.TextStyles.Count() == storedTextStyles && rvStyle.ParaStyles.Count() == storedParaStyles) return;
      SaveStyles(TblSettings, *tmpRV);
      storedTextStyles = rvStyle.TextStyles.Count();
      storedParaStyles = rvStyle.ParaStyles.Count();
    });
    for (TblRecipes.First(); !TblRecipes.Eof(); TblRecipes.Next()) {
      const std::string name = CurrentRowName();
      visual.SetText(name);
      groups.BeforeRow();
      faults.Note(name, ApplyTemplateCurRec());
      groups.RowDone();
      ++done;
      if (!visual.NextVisual()) break;
    }
    groups.Finish();
  } catch (const std::exception& Error) {
    error = Error.what();
  }
  RestoreTablePosition();
  ShowCurrentItem();
  visual.Stop();
  if (!error.empty()) {
    ShowErrorBox(this, error);
    return;
  }
  ReportTemplateRun(faults, visual.isStoped ? done : count, count);
}

}  // namespace larderix
