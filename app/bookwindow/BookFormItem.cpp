// TBookForm: showing the selected item in the editors and in the composed view, the
// tree's and the pages' changes that lead to it, and the handlers that mark the item
// modified.

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QTabWidget>
#include <QTreeWidget>

#include "app/bookstore/BodyFields.h"
#include "app/bookstore/BookStyles.h"
#include "app/bookwindow/BookForm.h"
#include "app/bookwindow/TreeSelectionModel.h"
#include "app/dialogs/ErrorBox.h"
#include "app/progress/EngineText.h"
#include "app/settings/Config.h"
#include "platform/richtext/ByteArrayStream.h"
#include "platform/richtext/RVFReader.h"

namespace larderix {
namespace {

// Sets FAutoUpdating for a scope, so that the change handlers ignore what the window
// itself puts into its controls.
class TAutoUpdating {
public:
  // Keeping the former value lets scopes nest: an inner one ends by restoring true, so the outer
  // scope's changes are still ignored.
  explicit TAutoUpdating(bool& Flag) : FFlag(Flag), FWas(Flag) { FFlag = true; }
  ~TAutoUpdating() { FFlag = FWas; }
  TAutoUpdating(const TAutoUpdating&) = delete;
  TAutoUpdating& operator=(const TAutoUpdating&) = delete;

private:
  bool& FFlag;
  bool FWas;
};

const char* const kRecipeLabel = "Название рецепта";
const char* const kSectionLabel = "Название раздела";

// Empty means no items at all, or a single item whose start and end offsets coincide. Two or more
// items count as content, whatever they hold.
bool IsEditorEmpty(plat::TCustomRichView& Editor) {
  const int count = Editor.ItemCount();
  if (count == 0) return true;
  if (count > 1) return false;
  return Editor.GetOffsBeforeItem(0) == Editor.GetOffsAfterItem(0);
}

// -1 leaves the box with nothing chosen, and WriteShownItem writes no rating for a negative index,
// so an odd stored value survives a save. With a Count of 6, a Mark of 5 gives 5, while 6 or -2
// gives -1.
std::int32_t StoredMarkIndex(std::int32_t Mark, int Count) { return Mark >= 0 && Mark < Count ? Mark : -1; }

}  // namespace

// The order here is the order of the parts in the composed view. A null Heading marks the part
// that sections share with recipes; it is composed without a heading line. The other parts are
// hidden, not loaded and not written while a section is shown.
std::vector<TBookForm::TItemPart> TBookForm::ItemParts() const {
  return {{"Descr", edDescr, SheetDescr, "Описание", nullptr},
          {"Struct", edStruct, SheetIngredients, "Состав", &TConfig::stStructHdr},
          {"Cook", edCook, SheetPreparation, "Приготовление", &TConfig::stCookHdr},
          {"Comment", edComment, SheetComment, "Примечание", &TConfig::stCommentHdr}};
}

void TBookForm::ConnectItemEvents() {
  TTreeSelectionModel* selection = InstallTreeSelectionModel(*TreeView);
  selection->OnChanging = [this] {
    // Stays false unless TreeViewChanging returns true, so a handler cut short by an exception
    // refuses the change of item.
    bool allowed = false;
    CatchAtEdge(this, [&] { allowed = TreeViewChanging(); });
    return allowed;
  };
  connect(PageControl, &QTabWidget::currentChanged, this,
          [this](int Index) { CatchAtEdge(this, [&] { PageControlChange(Index); }); });
  connect(NameEdit, &QLineEdit::textChanged, this, [this] { CatchAtEdge(this, [&] { NameEditChange(); }); });
  connect(MarkCombo, &QComboBox::currentIndexChanged, this, [this] { CatchAtEdge(this, [&] { MarkChange(); }); });
  for (const TItemPart& part : ItemParts()) {
    plat::TRichViewEdit* editor = part.Editor;
    editor->OnChange = [this] { EditRecipeChange(); };
    editor->OnPaste = [this](plat::TCustomRichViewEdit& Sender, bool& DoDefault) {
      CatchAtEdge(this, [&] { EditorPaste(Sender, DoDefault); });
    };
    editor->OnFocusIn = [this, editor] { CatchAtEdge(this, [&] { EditorActivate(*editor); }); };
    editor->OnRVDblClick = [this, editor] { CatchAtEdge(this, [&] { EditorRVDblClick(*editor); }); };
    editor->OnJump = [this](const std::u16string& Target) { CatchAtEdge(this, [&] { GotoLink(Target); }); };
  }
  // Must follow the loop above, which gives edDescr its handler; copied earlier, it would be
  // empty.
  Viewer->OnJump = edDescr->OnJump;
  Viewer->OnRVMouseMove = [this](const std::u16string& Target) {
    CatchAtEdge(this, [&] { ViewerRVMouseMove(Target); });
  };
  Viewer->OnRVMouseUp = [this](Qt::MouseButton Button, int, int X, int Y) {
    CatchAtEdge(this, [&] { ViewerRVMouseUp(Button, X, Y); });
  };
  RvHtmlImporter.OnImageRequired2 = [this](plat::TRvHtmlImporter& Sender, const std::u16string& Source, int Width,
                                           int Height, std::shared_ptr<const plat::TGraphic>& Picture) {
    Picture = HtmlImporterImageRequired2(Sender, Source, Width, Height);
  };
}

bool TBookForm::isCanEdit() const { return TreeView->currentItem() != nullptr; }

// Editors become read-only here rather than disabled, because ComposeView takes a disabled editor
// for a part to leave out. The rating box has no read-only state, so it is disabled, and it also
// needs a recipe on show.
void TBookForm::ShowReadOnly() {
  const bool readOnly = isReadOnly();
  NameEdit->setReadOnly(readOnly);
  for (const TItemPart& part : ItemParts()) part.Editor->setReadOnly(readOnly);
  MarkCombo->setEnabled(!readOnly && FShownType == biRecipe && FShownID != 0);
}

void TBookForm::ShowCurrentItem() {
  if (isModified) {
    // Edits still pending belong to the item the editors hold: they are stored
    // before the editors take another row, and the table goes back to that row.
    const std::int32_t rowID = CurrentRowID();
    // The user chose to keep edits that could not be saved: the editors must go on holding them,
    // so the new row is not loaded.
    if (!PostCurrentItem()) return;
    if (rowID != 0) LocateItem(rowID);
  }
  PageControl->setTabVisible(PageControl->indexOf(TabEdit), isCanEdit());
  if (!isCanEdit()) return;
  PageControl->show();
  if (!TblRecipes.Active() || TblRecipes.IsEmpty()) return;
  // Needed before ClearItem: FShownID still names the former item there, and an unguarded
  // NameEditChange would blank that item's tree node and mark it modified.
  TAutoUpdating updating(FAutoUpdating);
  ClearItem();
  FShownID = TblRecipes.FieldByName("ID")->AsInteger();
  FShownType = TBookItemTypes(TblRecipes.FieldByName("ItemType")->AsInteger());
  NameEdit->setEnabled(true);
  NameEdit->setText(EngineText(TblRecipes.FieldByName("Name")->AsString()));
  const bool recipe = FShownType == biRecipe;
  for (const TItemPart& part : ItemParts()) {
    const bool shown = recipe || part.Heading == nullptr;
    PageControl1->setTabVisible(PageControl1->indexOf(part.Sheet), shown);
    if (shown) LoadPart(part);
  }
  MarkCombo->setEnabled(recipe && !isReadOnly());
  MarkCombo->setCurrentIndex(recipe ? StoredMarkIndex(TblRecipes.FieldByName("Mark")->AsInteger(), MarkCombo->count()) : -1);
  LabelName->setText(QString::fromUtf8(recipe ? kRecipeLabel : kSectionLabel));
  ComposeView();
}

// An FShownID of 0 makes the name and rating handlers ignore changes and WriteShownItem write
// nothing. It is reset after ClearItem, under the guard. ClearItem does not format the view, so
// that is done here.
void TBookForm::ShowNoItem() {
  TAutoUpdating updating(FAutoUpdating);
  ClearItem();
  FShownID = 0;
  Viewer->Format();
}

// Callers hold a TAutoUpdating, since clearing the controls fires their change handlers. Every
// editor is left disabled until LoadPart enables it again, and its undo is dropped so that the
// former item's text cannot be brought back into the next one.
void TBookForm::ClearItem() {
  FUnreadable.clear();
  NameEdit->clear();
  NameEdit->setEnabled(false);
  for (const TItemPart& part : ItemParts()) {
    part.Editor->Clear();
    part.Editor->Format();
    part.Editor->ClearUndo();
    part.Editor->setEnabled(false);
  }
  MarkCombo->setCurrentIndex(-1);
  MarkCombo->setEnabled(false);
  Viewer->Clear();
}

std::int32_t TBookForm::CurrentRowID() {
  if (!TblRecipes.Active() || TblRecipes.IsEmpty()) return 0;
  return TblRecipes.FieldByName("ID")->AsInteger();
}

void TBookForm::LoadPart(const TItemPart& Part) {
  plat::TRichViewEdit& editor = *Part.Editor;
  editor.setEnabled(true);
  std::string reason;
  try {
    // A body can fail by a false result or by an exception; both end as a reason, and an empty
    // reason means success.
    if (!LoadFieldToEditor(TblRecipes, Part.Field, editor)) reason = plat::RVFErrorText(editor.RVFError());
  } catch (const std::exception& Error) {
    reason = Error.what();
  }
  editor.ScrollTo(0);
  editor.ClearUndo();
  if (reason.empty()) return;
  // The part stays as stored: its editor shows nothing and takes no edit, and the
  // commit leaves its field alone.
  editor.Clear();
  editor.Format();
  editor.setEnabled(false);
  FUnreadable.push_back(&editor);
  ShowErrorBox(this, std::string("Не удалось прочитать часть \"") + Part.Caption + "\": " + reason);
}

// Builds the view from the editors, not from the table, so they must be loaded first. Title and
// headings use the configured styles, found in or added to rvStyle; each body is appended with its
// own formatting.
void TBookForm::ComposeView() {
  Viewer->Clear();
  if (FShownID != 0) {
    const auto styled = [this](const TItemStyle& Style, const QString& Text) {
      Viewer->AddTextBlockNLA(Text.toStdU16String(), FindOrAddTextStyle(rvStyle, *Style.Font),
                              FindOrAddParaStyle(rvStyle, *Style.Para));
    };
    styled(Config->stTitle, NameEdit->text().trimmed());
    for (const TItemPart& part : ItemParts()) {
      // LoadPart leaves an unreadable part's editor disabled, and ClearItem leaves those of a
      // section's hidden parts so. An empty part is skipped together with its heading.
      if (!part.Editor->isEnabled() || IsEditorEmpty(*part.Editor)) continue;
      if (part.Heading) styled(*Config.*part.Heading, QString::fromUtf8(part.Caption));
      plat::TByteArrayStream stream;
      part.Editor->SaveRVFToStream(stream, false);
      // Writing leaves the stream at its end, so it is rewound before the view reads it. Item 0
      // exists for the call below, as IsEditorEmpty has ruled out an editor without items.
      stream.Seek(0, plat::TSeekOrigin::soBeginning);
      Viewer->AppendRVFFromStream(stream, part.Editor->GetItemPara(0));
    }
  }
  Viewer->Format();
  Viewer->ScrollTo(0);
}

// FChanging stays set from the first approval until TreeViewChange, so that further selection
// changes in between neither commit nor ask again. A refused commit leaves it clear, and the next
// attempt asks anew.
bool TBookForm::TreeViewChanging() {
  if (!FChanging) {
    if (!PostCurrentItem()) return false;
    FChanging = true;
  }
  return true;
}

// Ends the change that TreeViewChanging allowed. Clearing FChanging first makes the next selection
// commit again. An item whose row is not found empties the editors rather than showing another
// row.
void TBookForm::TreeViewChange() {
  const TNodeData* data = NodeDataOf(TreeView->currentItem());
  FChanging = false;
  if (data && TblRecipes.Active() && !LocateItem(data->ID))
    ShowNoItem();
  else
    ShowCurrentItem();
  QWidget* page = PageControl->currentWidget();
  if (page != TabView && page != TabEdit) PageControl->setCurrentWidget(TabView);
}

// Several changes during a long run collapse into one held flag, because TreeViewChange reads the
// tree's current item only when it finally runs.
void TBookForm::TreeChangeDue() {
  if (LongRunning()) {
    FChangeHeld = true;
    return;
  }
  TreeViewChange();
}

TBookForm::TLongRun::~TLongRun() {
  // Runs may nest: with two open, the inner end takes the count from 2 to 1 and returns, and the
  // outer one takes it to 0 and goes on.
  if (--FForm.FLongRuns > 0) return;
  emit FForm.LongRunsEnded();
  if (!FForm.FChangeHeld) return;
  // At once rather than by the timer: what the run shows at its end (the search
  // results) comes after the item chosen meanwhile, not before.
  FForm.FChangeHeld = false;
  // CatchAtEdge matters here because an exception leaving a destructor would end the program.
  CatchAtEdge(&FForm, [this] { FForm.TreeViewChange(); });
}

// FActivePage is the last page accepted. The signal comes when the tab has already switched, so a
// refused commit has to switch it back.
void TBookForm::PageControlChange(int Index) {
  if (Index == FActivePage) return;
  if (!PostCurrentItem()) {
    // The edits stay, and so does their page.
    const QSignalBlocker blocker(PageControl);
    PageControl->setCurrentIndex(FActivePage);
    return;
  }
  FActivePage = Index;
  if (PageControl->widget(Index) == TabView) ShowCurrentItem();
}

void TBookForm::StartEditing() {
  if (!isCanEdit()) return;
  PageControl->setCurrentWidget(TabEdit);
  NameEdit->selectAll();
  NameEdit->setFocus();
}

// The tree follows the typing before anything is saved, trimmed as WriteShownItem will store it.
// If the edits are dropped, ReloadShownItem puts the stored name back.
void TBookForm::NameEditChange() {
  if (FAutoUpdating || FShownID == 0) return;
  if (TTreeNode* node = FindNodeByID(FShownID)) node->setText(0, NameEdit->text().trimmed());
  isModified = true;
}

// Like the name, the rating appears in the tree at once and is restored from the row if the edits
// are dropped.
void TBookForm::MarkChange() {
  if (FAutoUpdating || FShownID == 0) return;
  TTreeNode* node = FindNodeByID(FShownID);
  if (node && MarkCombo->currentIndex() >= 0) {
    node->Data.Mark = std::uint16_t(MarkCombo->currentIndex());
    TreeView->viewport()->update();
  }
  isModified = true;
}

void TBookForm::EditRecipeChange() {
  if (!FAutoUpdating) isModified = true;
}

}  // namespace larderix
