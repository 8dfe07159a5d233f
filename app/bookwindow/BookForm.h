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
#include <memory>
#include <map>
#include <string>
#include <vector>

#include <QMdiSubWindow>

#include "app/bookwindow/NodeList.h"
#include "app/bookwindow/TreeNode.h"
#include "app/bookwindow/TreeRows.h"
#include "engine/components/query/QDBQuery.h"
#include "engine/components/sessioncomponents/QDBDatabase.h"
#include "engine/components/table/QDBTable.h"
#include "platform/richtext/Graphic.h"
#include "platform/richtext/HTMLImporter.h"
#include "platform/richtext/RVPrint.h"
#include "platform/richtext/RVStyle.h"
#include "platform/richtext/RichView.h"
#include "platform/richtext/RichViewEdit.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QMenu;
class QTabWidget;
class QTimer;
class QTreeWidget;
class QTreeWidgetItem;
class QWidget;

namespace larderix {

class TBookFormHost;

// Case-insensitive order of picture addresses.
struct TAddressLess {
  bool operator()(const std::string& Left, const std::string& Right) const;
};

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
  // cancelled.
  std::string GetNewFileName();
  void Save();
  void SaveAs();

  // Builds the tree from Rows, detached from the tree view, with the progress window,
  // and attaches what was built also when reading stops on an error (shown in the
  // error box).
  void LoadTree(TTreeRowSource& Rows);

  TBookFormHost& Host() const { return FHost; }
  // The window's database alias: "DB" and a number unique in the process.
  const std::string& Alias() const { return FAlias; }

  // ---- Showing, editing and committing the selected item ----
  // Loads the row on which "Recipes" stands into the editors and the view.
  void ShowCurrentItem();
  // Commits the pending edit of the selected item; false when the commit failed and
  // the user chose to keep the edits (what asked for the commit does not happen).
  bool PostCurrentItem();
  // The tree's delayed selection change: locates and shows the selected item.
  void TreeViewChange();
  // ---- end of the item's block ----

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
  std::map<std::string, std::shared_ptr<const plat::TGraphic>, TAddressLess> DownloadedImages;
  int ColumnClicked = 0;

protected:
  void closeEvent(QCloseEvent* Event) override;
  bool eventFilter(QObject* Watched, QEvent* Event) override;

private:
  void CreateComponents();
  QWidget* CreateEditPage();
  void FormCreate();
  void OpenBookDatabase(const std::string& DatabaseFileName);
  void LoadStyleSheet();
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
  TBookFormHost& FHost;
  std::string FAlias;
  // While the tree is built: the top-level nodes made so far, not yet in the tree.
  QList<QTreeWidgetItem*> FDetachedTopLevel;
  bool FLoading = false;
};

}  // namespace larderix
