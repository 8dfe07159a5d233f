// TBookForm: printing and previewing the composed view of the selected item, and its
// export to HTML, RTF or text.

#include <cerrno>
#include <iterator>

#include <QFileInfo>
#include <QPalette>
#include <QTabWidget>

#include "app/bookwindow/BookForm.h"
#include "app/bookwindow/BookFormHost.h"
#include "app/bookwindow/LinkTarget.h"
#include "app/dialogs/ErrorBox.h"
#include "app/dialogs/PrintPreviewForm.h"
#include "app/settings/AppHelpers.h"
#include "platform/os/FileHandle.h"
#include "platform/richtext/HTMLWriter.h"
#include "platform/richtext/RVViewFiles.h"

namespace larderix {
namespace {

const char16_t* const kPrintTitle = u"Рецепт";

struct TExportFormat {
  const char* Filter;
  const char* Extension;
};
const TExportFormat kExportFormats[] = {
    {"Файлы HTML (*.html,*.htm)|*.html;*.htm|Все файлы (*.*)|*.*", ".html"},
    {"RichText (*.rtf)|*.rtf|Все файлы (*.*)|*.*", ".rtf"},
    {"Текстовые документы (*.txt)|*.txt|Все файлы (*.*)|*.*", ".txt"},
};

// Whether another handle holds the book sentinel of FileName: a book open in a window
// of this program or in another process. While Holder is open, none can open it.
bool IsHeldBook(const std::string& FileName, plat::TFileHandle& Holder) {
  const plat::TSysResult opened =
      Holder.OpenShared(FileName, plat::TFileAccess::Read, plat::TFileCreation::OpenExisting, plat::TFileShare::Exclusive);
  return !opened.Ok() && opened.ErrorCode() == EBUSY;
}

// A link to another item of the book ("recipe:" and its ID) leads nowhere in a page
// written on its own: its text is kept as plain text, in tables too.
void DropRecipeLinks(plat::TRVDocument& Document) {
  for (plat::TRVItem& item : Document.Items) {
    const TLinkKind kind = ParseLinkTarget(item.Tag).Kind;
    if (kind == TLinkKind::lkRecipe || kind == TLinkKind::lkBadRecipe) item.Tag.clear();
    if (item.Kind != plat::TRVItemKind::Table || !item.Table.get()) continue;
    for (int row = 0; row < item.Table->RowCount(); ++row)
      for (int col = 0; col < item.Table->ColCount(); ++col) DropRecipeLinks(item.Table->Cell(row, col).Document);
  }
}

}  // namespace

bool TBookForm::CommitAndCompose() {
  if (PageControl->currentWidget() != TabEdit) return PostCurrentItem();
  if (!PostCurrentItem()) return false;
  if (FShownID != 0) LocateItem(FShownID);
  ShowCurrentItem();
  return true;
}

bool TBookForm::PreparePrinting() {
  if (!CommitAndCompose()) return false;
  RVPrint.Printer = &FHost.BookPrinter();
  const QPalette palette = Viewer->palette();
  Viewer->SetColor(plat::clWhite);
  RVPrint.AssignSource(*Viewer);
  RVPrint.FormatPages();
  Viewer->setPalette(palette);
  return true;
}

void TBookForm::PrintCurrent() {
  if (!PreparePrinting()) return;
  const std::optional<TPrintChoice> choice = FHost.ExecutePrintDialog(RVPrint.PagesCount());
  if (!choice || choice->Range == TPrintChoice::prSelection) return;
  if (!PreparePrinting()) return;
  const int first = choice->Range == TPrintChoice::prAllPages ? 1 : choice->FromPage;
  const int last = choice->Range == TPrintChoice::prAllPages ? RVPrint.PagesCount() : choice->ToPage;
  CatchAtEdge(this, [&] { RVPrint.PrintPages(first, last, kPrintTitle, choice->Copies, choice->Collate); });
}

void TBookForm::PrintPreview() {
  if (!PreparePrinting()) return;
  TPrintPreviewForm preview(RVPrint, this);
  if (preview.exec() == QDialog::Accepted) PrintCurrent();
}

void TBookForm::Export(std::uint8_t ToFormat) {
  if (ToFormat < 1 || ToFormat > std::size(kExportFormats)) return;
  if (!CommitAndCompose()) return;
  const QTreeWidgetItem* node = TreeView->currentItem();
  if (!node) return;
  const TExportFormat& format = kExportFormats[ToFormat - 1];
  const std::string caption = node->text(0).toStdString();
  std::string fileName = FHost.ExecuteSaveDialog(format.Filter, StripFileNameChars(caption), "");
  if (fileName.empty()) return;
  const QFileInfo chosen(QString::fromStdString(fileName));
  if (chosen.suffix().isEmpty()) fileName += format.Extension;

  plat::TFileHandle holder;
  if (IsHeldBook(fileName, holder)) {
    ShowMessageBox(this, "Информация", "Файл " + fileName + " уже открыт!", QMessageBox::Warning);
    return;
  }
  switch (ToFormat) {
    case 1: {
      plat::TRVDocument page = Viewer->Document();
      DropRecipeLinks(page);
      plat::SaveHTML(fileName, page, Viewer->Style(), node->text(0).toStdU16String(),
                     QFileInfo(QString::fromStdString(fileName)).completeBaseName().toStdU16String(), u"cp",
                     plat::rvsoImageSizes);
      break;
    }
    case 2: plat::SaveRTF(*Viewer, fileName, false); break;
    default: plat::SaveText(*Viewer, fileName, 80); break;
  }
}

}  // namespace larderix
