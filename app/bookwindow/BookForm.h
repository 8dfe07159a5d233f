#pragma once
// TBookForm: the window of one open book inside the main window's area: the book's
// tree on the left; on the right the composed view of the selected item, its editing
// page (name, four rich-text parts, rating) and the search results. The window owns
// its database component over the book file, the two tables and the query that
// builds the tree, the style sheet that its view and editors share, and the hidden
// editor that loads and saves that sheet. It reaches the main window only through
// TBookFormHost.
//
// Every handler of an event or command catches at its edge: an error is shown in the
// application's error box and no exception crosses Qt's event loop. Open, Save and
// SaveAs raise to their caller, which shows the error.
//
// The class's sources are split by concern: BookForm.cpp (construction, the window's
// own events), BookFormOpen.cpp (opening, the tree, saving), and the files of the
// item's display and editing.

#include <cstdint>
#include <functional>
#include <memory>
#include <map>
#include <string>
#include <vector>

#include <QMdiSubWindow>

#include "app/bookwindow/NodeList.h"
#include "app/bookwindow/PastedPictures.h"
#include "app/bookwindow/TreeChange.h"
#include "app/bookwindow/RecipeSearch.h"
#include "app/bookwindow/TreeNode.h"
#include "app/bookwindow/TreeNodeOrder.h"
#include "app/bookwindow/TreeRows.h"
#include "app/progress/InputGuard.h"
#include "app/settings/Config.h"
#include "engine/components/query/QDBQuery.h"
#include "engine/components/sessioncomponents/QDBDatabase.h"
#include "engine/components/table/QDBTable.h"
#include "platform/os/SystemMemory.h"
#include "platform/richtext/Graphic.h"
#include "platform/richtext/HTMLImporter.h"
#include "platform/richtext/RVPrint.h"
#include "platform/richtext/RVStyle.h"
#include "platform/richtext/RichView.h"
#include "platform/richtext/RichViewEdit.h"

class QAction;
class QComboBox;
class QLabel;
class QLineEdit;
class QMimeData;
class QMenu;
class QTabWidget;
class QTimer;
class QTreeWidget;
class QTreeWidgetItem;
class QWidget;

namespace larderix {

class TBookFormHost;
class TBookItem;
struct TRecipeFields;
class TWorkTimer;

class TBookForm : public QMdiSubWindow {
  Q_OBJECT

public:
  // The delay between a move of the tree's selection and its change event.
  static constexpr int kChangeDelayMS = 50;
  static constexpr int kNameMaxLength = 255;

  explicit TBookForm(TBookFormHost& Host, QWidget* Parent = nullptr);
  ~TBookForm() override;

  // Recognises the file by its name and first bytes and opens it.
  void Open(const std::string& FileName);
  // Connects the window to a database book and builds its tree.
  void OpenDBAndLoadData(const std::string& FileName);
  const std::string& FileName() const { return FFileName; }
  void SetFileName(const std::string& Value);
  void SetCaption(const std::string& NewCaption);
  // Asks for a book file name through the main window's save dialog; empty when
  // cancelled. The window's own file is offered; a window without one offers
  // Beside's folder and name (a book being converted), else "Новая книга".
  std::string GetNewFileName(const std::string& Beside = {});
  void Save();
  void SaveAs();

  // Builds the tree from Rows, detached from the tree view, with the progress window,
  // and attaches what was built also when reading stops on an error (shown in the
  // error box).
  void LoadTree(TTreeRowSource& Rows);

  // ---- Old-format books ----
  // Converts a book of the older format into a new book file that the user names,
  // and opens that. The old file is only read. Raises before anything is asked or
  // made for a file it cannot read the header of, "Открытие файла прервано" when
  // the user declines, and "Конвертация не выполнена" for a failure from the new
  // book's creation on (no half-made book is kept). A cancelled name dialog leaves
  // the window without a book.
  void OpenOldFormat(const std::string& FileName);
  // Files of Orvena CookBook cannot be imported: says so, and reads nothing.
  void ImportOrvenaCookBook(const std::string& FileName);
  // ---- end of the old-format block ----

  TBookFormHost& Host() const { return FHost; }
  // The window's database alias: "DB" and a number unique in the process.
  const std::string& Alias() const { return FAlias; }

  // ---- Showing, editing and committing the selected item ----
  // Loads the row on which "Recipes" stands into the editors and the view; edits
  // still pending are committed first.
  void ShowCurrentItem();
  // Commits the pending edit of the item in the editors; false when the commit failed
  // and the user chose to keep the edits (what asked for the commit does not happen).
  bool PostCurrentItem();
  // Asked before the tree's current item moves: commits pending edits; false refuses
  // the move.
  bool TreeViewChanging();
  // The tree's delayed selection change: locates and shows the selected item.
  void TreeViewChange();
  // The change timer's end: the change runs now, or, while a run walks "Recipes" (whose
  // row the change would move under it), once the run is over.
  void TreeChangeDue();
  // Shows the editing page of the selected item, its whole name selected.
  void StartEditing();
  // Whether a node is selected.
  bool isCanEdit() const;
  // Whether the book is open read-only: its editors take no edit, and the commands
  // that change the book are not offered.
  bool isReadOnly() const { return DB.Connected() && DB.ReadOnly; }
  // Follows a link's target: a web address, or an item of this book.
  void GotoLink(const std::u16string& Link);
  // The ID of the item the editors hold; 0 for none.
  std::int32_t ShownItemID() const { return FShownID; }
  // Whether a run over the book's rows holds the window: until it ends, the window
  // neither closes nor takes another command, whoever asks.
  bool LongRunning() const { return FLongRuns > 0; }
  // Declared first, so that it ends last: once the window's views, tables and book
  // have freed their memory, the heap gives it back to the system, and a closed book
  // leaves no resident memory behind.
  plat::THeapGiveBack FHeapGiveBack;
  // The pictures of HTML pastes, fetched through the main window; their cache is
  // DownloadedImages.
  TPastedPictures PastedPictures = NewPastedPictures();

signals:
  // The last run over the rows ended: the commands it refused are offered again.
  void LongRunsEnded();

private:
  // One part of an item: its field, editor, editing sheet, caption and the element
  // style of its heading in the view (none for the description).
  struct TItemPart {
    const char* Field;
    plat::TRichViewEdit* Editor;
    QWidget* Sheet;
    const char* Caption;
    TItemStyle TConfig::*Heading;
  };
  std::vector<TItemPart> ItemParts() const;
  // The picture requests of this window's pastes, fetched through its host.
  TPastedPictures NewPastedPictures();
  void ConnectItemEvents();
  // The name, the four editors and the rating follow the book's read-only state.
  void ShowReadOnly();
  // The editors, the name and the view emptied, nothing shown: the item's row is gone.
  void ShowNoItem();
  void ClearItem();
  std::int32_t CurrentRowID();
  // Loads one part into its editor; a part that cannot be read leaves it disabled.
  void LoadPart(const TItemPart& Part);
  // The view composed from the name and the editors.
  void ComposeView();
  void PageControlChange(int Index);
  void NameEditChange();
  void MarkChange();
  void EditRecipeChange();
  // The row and the style sheet in one transaction, both taken back on failure; false
  // when the item's row is gone and only the sheet was written.
  bool WriteItemAndSheet();
  bool WriteShownItem();
  // The shown item as its row holds it, its node's caption and rating too.
  void ReloadShownItem();
  void EditorPaste(plat::TCustomRichViewEdit& Editor, bool& DoDefault);
  std::shared_ptr<const plat::TGraphic> HtmlImporterImageRequired2(plat::TRvHtmlImporter& Sender,
                                                                  const std::u16string& Source, int Width, int Height);
  void ViewerRVMouseMove(const std::u16string& Target);
  void ViewerRVMouseUp(Qt::MouseButton Button, int X, int Y);
  void EditorRVDblClick(plat::TCustomRichViewEdit& Editor);
  void EditorActivate(plat::TCustomRichViewEdit& Editor);

  std::int32_t FShownID = 0;
  TBookItemTypes FShownType = biSection;
  // The editors whose part could not be read: disabled, their fields left as stored.
  std::vector<plat::TCustomRichView*> FUnreadable;
  // The page shown before the last page change.
  int FActivePage = 0;

public:
  // ---- end of the item's block ----

  // ---- Structure commands ----
  // Each commits the pending edit first (a declined commit ends it), changes the
  // tree and writes the rows whose "ParentID", "Level" or "SortCode" change in one
  // transaction; a failure puts the tree back and shows the engine's message.
  void NewSection();
  void NewSubSection();
  void NewRecipe();
  void DeleteCurrent();
  void MoveActiveUp();
  void MoveActiveDown();
  void Sort();
  bool isCanMoveUp() const;
  bool isCanMoveDown() const;
  // The settings changed: the view's background, the pending edit committed, the
  // item composed again with the new element styles.
  void OnConfigChanged();

private:
  // The section new items go into: the selected section, the section of the selected
  // recipe, or none (the top level).
  TTreeNode* CurrentSection() const;
  void CreateNewItem(TTreeNode* Parent, TBookItemTypes ItemType, const QString& Name);
  // The row's four parts written as one empty paragraph each.
  void WriteEmptyParts();
  TTreeNode* InsertNewItem(TTreeNode* Parent, TBookItemTypes ItemType, const QString& Name, TTreeChange& Change);
  // Runs Command, which changes the tree through Change, and writes the positions of
  // every touched sibling list in one transaction; false when the rows could not be
  // written (the tree is back as it was and the error shown).
  bool RunStructureCommand(const std::function<void(TTreeChange& Change)>& Command);
  void UpdateRecordPosition(std::int32_t ID, int Level, int SortCode);
  void UpdateRecordParent(std::int32_t ID, std::int32_t ParentID);
  // Writes the node's level and index; with its subtree, those of its descendants too.
  void RenumberNode(QTreeWidgetItem* Node, int Level, int Index, bool WithSubtree);
  // Renumbers the children of Parent (null: the top level), not their descendants.
  void RenumberChildren(QTreeWidgetItem* Parent);
  void MoveActive(int Step);
  // Deletes the rows of Node's subtree, deepest first.
  void DeleteRows(QTreeWidgetItem* Node);
  // Takes the IDs of Node's subtree out of NodeList and frees the nodes.
  void FreeSubtree(QTreeWidgetItem* Node);
  void ForgetSubtree(QTreeWidgetItem* Node);
  // The current item kept through a change of the tree: no change event follows.
  void KeepCurrentItem();
  void TreeViewDragDrop(const QMimeData* Data, const QPoint& Position);
  bool TreeViewDragOver(const QMimeData* Data);
  // Sorts the children of Parent (null: the top level), and their descendants when
  // Recursive, each list recorded in Change.
  void SortChildren(QTreeWidgetItem* Parent, TTreeSortOrder Order, bool Recursive, TTreeChange& Change);

public:
  // ---- end of the structure block ----

  // ---- Style templates and picture compression ----
  // The template on the row on which "Recipes" stands: each of the four parts in the
  // element style of its part (texts in the text style, links with a target in the
  // link style derived from it, every paragraph in the paragraph style), then the row
  // posted. The parts stop at the first that fails, whose message is returned (empty:
  // every part restyled); when that part failed while its field was being written, the
  // row's edit is taken back and the row stays as stored. The caller saves the sheet.
  std::string ApplyTemplateCurRec();
  // Ctrl+T: the template on the selected item's row, the sheet stored with it.
  void TplCurrent();
  // The template on every row from the first, with the progress window and Stop.
  void TplAll();
  // Asks for the scope and compresses the bitmaps of the current item or of every row.
  void ConvertImages();

private:
  // The rows of a template run that kept a part unchanged: their count, and what the
  // first one's message said.
  struct TTemplateFaults {
    int Rows = 0;
    std::string First;
    void Note(const std::string& RowName, const std::string& Fault);
  };
  // "Шаблон применен" in the status line, or the count of rows with faults and once the
  // warning box of the first. Done less than Count: the run was stopped after Done rows,
  // and says so.
  void ReportTemplateRun(const TTemplateFaults& Faults, int Done, int Count);
  // The "Name" of the row on which "Recipes" stands.
  std::string CurrentRowName();
  void ConvertCurrentImages();
  // Answers the status line's text: how far a stopped run got, or that it ended.
  std::string ConvertAllImages();
  // One part of the current row, in edit state, loaded into the hidden editor,
  // restyled and written back.
  void ApplyTemplateToField(const std::string& Field, const plat::TFontInfo& Font, const plat::TParaInfo& Para);
  // Each text of Data and of its tables' cells takes TextStyle, or LinkStyle when it is
  // a link with a target.
  void RestyleRVData(plat::TCustomRVData Data, int TextStyle, int LinkStyle);
  // SavedPos := the bookmark of "Recipes"; the restore goes back to it and forgets it.
  void SaveTablePosition();
  void RestoreTablePosition();

public:
  // ---- Search, statistics, printing and export ----
  // Lists the recipes that match Text (a phrase or words, by Type) in the parts of
  // Scope on the search results page, with the progress window; the page shows when
  // something was found.
  void Search(const std::u16string& Text, TSearchType Type, std::uint16_t Scope);
  // The captions of Node's ancestors from the top down, joined by " \ ".
  QString GetSectionName(const QTreeWidgetItem* Node) const;
  // Opens the recipe of the results row on the view page; a row whose item is gone
  // says so and leaves the list.
  void OpenSearchResult(QTreeWidgetItem* Row);
  // Sorts the results by column ColumnClicked.
  void SortSearchResults();
  void ShowStat();
  // Commits, and lays the composed view out on the host's printer; false when the
  // commit was declined.
  bool PreparePrinting();
  void PrintCurrent();
  void PrintPreview();
  // The composed view of the selected item as HTML (1), RTF (2) or text (3).
  void Export(std::uint8_t ToFormat);

private:
  // Keeps "Recipes" on its row across a walk over the table, so that the next commit
  // goes to the selected item's row.
  class TRowKeeper {
  public:
    explicit TRowKeeper(TBookForm& Form) : FForm(Form), FID(Form.CurrentRowID()) {}
    ~TRowKeeper() {
      if (FID != 0) FForm.LocateItem(FID);
    }
    TRowKeeper(const TRowKeeper&) = delete;
    TRowKeeper& operator=(const TRowKeeper&) = delete;

  private:
    TBookForm& FForm;
    std::int32_t FID;
  };
  void ConnectSearchEvents();
  // Commits the pending edits; from the editing page the view is composed again.
  // False when the commit was declined.
  bool CommitAndCompose();
  void PageControlMouseDown(const QPoint& Position);
  void btnHideSearchClick();
  QAction* btnHideSearch = nullptr;

public:
  // ---- end of the search block ----

  // Form components.
  QTreeWidget* TreeView;
  QTabWidget* PageControl;
  QWidget* TabView;
  QWidget* TabEdit;
  QWidget* DebugTab;
  QWidget* TabSearch;
  plat::TRVStyle rvStyle;
  plat::TRichView* Viewer;
  QLabel* LabelName;
  QLineEdit* NameEdit;
  QTabWidget* PageControl1;
  QWidget* SheetDescr;
  QWidget* SheetIngredients;
  QWidget* SheetPreparation;
  QWidget* SheetComment;
  plat::TRichViewEdit* edDescr;
  plat::TRichViewEdit* edStruct;
  plat::TRichViewEdit* edCook;
  plat::TRichViewEdit* edComment;
  QLabel* LabelMark;
  QComboBox* MarkCombo;
  QTreeWidget* SearchResults;
  QMenu* PopupMenu1;
  plat::TRVPrint RVPrint;
  plat::TRvHtmlImporter RvHtmlImporter;
  qdb::TQDBDatabase DB;
  qdb::TQDBTable TblRecipes;
  qdb::TQDBTable TblSettings;
  qdb::TQDBQuery DBQuery;
  // The tree's change delay: restarted by every move of the selection.
  QTimer* TreeChangeTimer;

  // Declared fields.
  bool FAutoUpdating = false;
  bool FChanging = false;
  bool FManualDeleting = false;
  std::string FFileName;
  bool isModified = false;
  plat::TRichViewEdit* tmpRV;
  TNodeList NodeList;
  std::vector<std::uint8_t> SavedPos;
  std::vector<std::string> SearchWords;
  int ColumnClicked = 0;

protected:
  void closeEvent(QCloseEvent* Event) override;
  bool eventFilter(QObject* Watched, QEvent* Event) override;

private:
  void CreateComponents();
  QWidget* CreateEditPage();
  void FormCreate();
  // Opens a database book; a file the engine finds damaged is offered its repair (the
  // damaged file kept beside it) and then opened, with a line on what was lost.
  void OpenDatabaseBook(const std::string& FileName);
  void OpenBookDatabase(const std::string& DatabaseFileName);
  void LoadStyleSheet();
  // Asks for the converted book's name until it is not the old file itself; empty
  // when cancelled.
  std::string GetConversionTarget(const std::string& OldFileName);
  // Adds one converted item to the tree and, in the running batch, to "Recipes"
  // (whose fields are Fields).
  TTreeNode* ImportBookItem(const TBookItem& Item, const TRecipeFields& Fields);
  // Ends a failed conversion: the pending rows dropped, the new book closed and, when
  // Created, deleted; the tree emptied.
  void AbandonConversion(const std::string& NewFileName, bool Created);
  // The status line after a book was loaded or converted: the program's own time on it.
  void ShowLoadTime(const TWorkTimer& Work);
  TTreeNode* AddTreeNode(std::int32_t ID, std::int32_t ParentID, TBookItemTypes ItemType, std::uint16_t Mark,
                         const QString& Name);
  // Whether Other names the book's own file (by any spelling or link).
  bool IsOwnFile(const std::string& Other) const;
  // After SaveAs: "Recipes" on the selected item's row again.
  void LocateSelectedItem();
  // Shows the next (Forward) or previous visible page of PageControl.
  void SwitchPage(bool Forward);
  // Whether Key is one of the area's window-switching keys.
  static bool IsWindowSwitchKey(const QKeyEvent& Key, bool& Forward);
  void TreeViewContextPopup(const QPoint& Position);

public:
  // The node of ID: through NodeList, else (but not while the tree is built) by a
  // walk over the whole tree, which enters what it finds into NodeList.
  TTreeNode* FindNodeByID(std::int32_t ID);
  // Positions "Recipes" on the row of ID through "idxID"; false when there is none.
  bool LocateItem(std::int32_t ID);

private:
  // Holds the window for a run over its rows: the input guard refuses the user's
  // input, LongRunning what the program itself queued meanwhile. A tree change held
  // back during the run is made when the last run ends.
  class TLongRun {
  public:
    explicit TLongRun(TBookForm& Form) : FForm(Form) { ++FForm.FLongRuns; }
    ~TLongRun();
    TLongRun(const TLongRun&) = delete;
    TLongRun& operator=(const TLongRun&) = delete;

  private:
    TBookForm& FForm;
    TInputGuard FGuard;
  };

  TBookFormHost& FHost;
  int FLongRuns = 0;
  bool FChangeHeld = false;
  std::string FAlias;
  // While the tree is built: the top-level nodes made so far, not yet in the tree.
  QList<QTreeWidgetItem*> FDetachedTopLevel;
  bool FLoading = false;
};

}  // namespace larderix
