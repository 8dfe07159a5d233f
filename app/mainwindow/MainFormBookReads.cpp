// TLarderixMainForm: the commands that read the active book window's book or item:
// search, statistics, printing with its preview, and export; the print dialog the
// book windows ask for.

#include <functional>

#include <QPrintDialog>

#include "app/bookwindow/BookForm.h"
#include "app/dialogs/ErrorBox.h"
#include "app/dialogs/SearchForm.h"
#include "app/mainwindow/LarderixMainForm.h"
#include "app/mainwindow/MainActions.h"

namespace larderix {

void TLarderixMainForm::ConnectBookReadCommands() {
  SearchForm = new TSearchForm(this);
  auto on = [this](const char* Name, std::function<void(TBookForm&)> Command) {
    QAction* action = Action(QString::fromLatin1(Name));
    SetActionConnected(*action);
    connect(action, &QAction::triggered, this, [this, Command = std::move(Command)] {
      CatchAtEdge(this, [&] {
        if (TBookForm* form = ActiveBookForm()) Command(*form);
      });
    });
  };
  on("actSearchRecipes", [this](TBookForm& Form) {
    if (SearchForm->exec() == QDialog::Accepted)
      Form.Search(SearchForm->GetSearchText(), SearchForm->GetSearchType(), SearchForm->GetSearchScope());
  });
  on("actShowStatistics", [](TBookForm& Form) { Form.ShowStat(); });
  on("actPrint", [](TBookForm& Form) { Form.PrintCurrent(); });
  on("actPrintPreview", [](TBookForm& Form) { Form.PrintPreview(); });
  on("actExportHtml", [](TBookForm& Form) { Form.Export(1); });
  on("actExportRtf", [](TBookForm& Form) { Form.Export(2); });
  on("actExportTxt", [](TBookForm& Form) { Form.Export(3); });
}

std::optional<TPrintChoice> TLarderixMainForm::ExecutePrintDialog(int PageCount) {
  QPrintDialog dialog(&Printer, this);
  dialog.setOption(QAbstractPrintDialog::PrintPageRange, true);
  // A PDF file is a printer on every machine, and the only one on a machine without any.
  dialog.setOption(QAbstractPrintDialog::PrintToFile, true);
  dialog.setMinMax(1, PageCount);
  dialog.setFromTo(1, PageCount);
  dialog.setPrintRange(QAbstractPrintDialog::AllPages);
  if (dialog.exec() != QDialog::Accepted) return std::nullopt;
  TPrintChoice choice;
  switch (dialog.printRange()) {
    case QAbstractPrintDialog::PageRange: choice.Range = TPrintChoice::prPageNums; break;
    case QAbstractPrintDialog::Selection: choice.Range = TPrintChoice::prSelection; break;
    default: choice.Range = TPrintChoice::prAllPages; break;
  }
  choice.FromPage = dialog.fromPage();
  choice.ToPage = dialog.toPage();
  choice.Copies = Printer.copyCount();
  choice.Collate = Printer.collateCopies();
  return choice;
}

}  // namespace larderix
