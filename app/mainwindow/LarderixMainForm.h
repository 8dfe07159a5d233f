#pragma once
// TLarderixMainForm: the program's main window, a frame around the book windows (one
// per open book, sub-windows of MdiArea). It holds every command as an action with
// its enabling rule, the menus, the two toolbars and the popup menus, the recent
// books, the printer and the HTTP client the book windows share, and it opens, makes
// and closes the books. The frame's order of book windows is MdiArea's stacking
// order, front first.

#include <memory>
#include <string>

#include <QMainWindow>
#include <QPointer>
#include <QPrinter>
#include <QTimer>

#include "app/bookwindow/BookFormHost.h"
#include "app/mainwindow/RecentFiles.h"
#include "platform/net/HttpClient.h"

class QComboBox;
class QEvent;
class QLabel;
class QMdiArea;
class QMdiSubWindow;
class QMenu;
class QToolButton;

namespace plat {
class TCustomRichView;
class TCustomRichViewEdit;
class TRichView;
class TRVFindDialog;
class TRVStyle;
class TRVActionKit;
class TRVFontNameCombo;
class TSpTBXCustomizer;
class TSpTBXToolbar;
}  // namespace plat

namespace larderix {

class TBookForm;
class TLinkForm;
class TPicturePropForm;
class TSearchForm;
class TSortForm;
class TConvertImagesForm;

class TLarderixMainForm : public QMainWindow, public TBookFormHost {
  Q_OBJECT

public:
  // Needs the global settings object loaded; fills the recent list from it.
  explicit TLarderixMainForm(QWidget* Parent = nullptr);
  ~TLarderixMainForm() override;

  // The action of the given name (the main window's or the rich-text kit's).
  QAction* Action(const QString& Name) const;
  // Runs every enabling rule and the kit's updates.
  void UpdateActions();

  const TRecentFiles& RecentFiles() const { return MRUList; }

  // Opens the book at the absolute path FileName in a new book window, unless it is
  // open already (that window comes forward) or missing (the error box says so).
  void LoadFile(const std::string& FileName);
  // Whether a book window shows FileName (exact comparison); that window is then
  // restored and activated after the box that says so.
  bool IsFileOpen(const std::string& FileName);
  // A later start of the program asked for the window: restored, raised, activated.
  void ActivateFromOutside();

  void actFileNewClick();
  void actFileOpenClick();
  void MRUListClick(const std::string& FileName);
  void actSetupClick();

  // The book windows, front first.
  QList<TBookForm*> FrameOrder() const;
  // The book window the commands go to: the area's current one, or null (also while it
  // runs over its rows).
  TBookForm* ActiveBookForm() const;

  // The active book window's focused recipe editor (one on a shown page), or null.
  plat::TCustomRichViewEdit* Editor() const;
  // The active book window's composed view while its page is shown, or null.
  plat::TRichView* Viewer() const;
  // The style sheet of Editor, or null.
  plat::TRVStyle* rvs() const;

  // The commands on rich text (MainFormEditor.cpp).
  void actFontNameChange();
  void actFontSizeChange();
  void actInsertPictureClick();
  void actImageConvertJpegClick();
  void actImageSaveToFileClick();
  void actImageRestoreSizeClick();
  void actImagePropertiesExecute();
  void actLinkInsertClick();
  void actOpenLinkClick();
  void actCopyLinkClick();
  void actDeleteLinkClick();
  void actEditorInsertCelsiusExecute();
  void actCopyClick();
  void rvActionSelectAll1Execute();
  void rvActionFind1Execute();
  void rvActionFindNext1Execute();
  void FindDialogFind();
  void EditPopupMenuPopup();

  // What the book windows ask of the main window.
  void SetStatusText(const std::string& Text) override;
  std::string ExecuteSaveDialog(const std::string& Filter, const std::string& FileName,
                                const std::string& InitialDir) override;
  void AddRecentFile(const std::string& FileName) override;
  QByteArray HttpGet(const std::string& Url, const plat::THttpWaitLimit& Limit) override;
  void OpenWebLink(const std::string& Url) override;
  void EditStyleChanged(plat::TCustomRichViewEdit& Editor) override;
  void rveStyleConversion(plat::TCustomRichViewEdit& Sender, int StyleNo, int UserData, bool AppliedToText,
                          int& NewStyleNo) override;
  QMenu* TreePopupMenu() override { return TreeMenu; }
  QMenu* ViewPopupMenu() override { return ViewMenu; }
  bool EditPictureProperties(plat::TCustomRichViewEdit& Editor) override;
  QPrinter& BookPrinter() override { return Printer; }
  std::optional<TPrintChoice> ExecutePrintDialog(int PageCount) override;
  TSortForm& SortDialog() override { return *SortForm; }
  TConvertImagesForm& ConvertImagesDialog() override { return *ConvertImagesForm; }
  void OpenOldFormat(TBookForm& Form, const std::string& FileName) override;
  void ImportOrvenaCookBook(TBookForm& Form, const std::string& FileName) override;

  QMdiArea* MdiArea;
  QLabel* StatusBarLabel;
  QMenuBar* MainMenu;
  plat::TSpTBXToolbar* TBToolbar1 = nullptr;
  plat::TSpTBXToolbar* TBToolbar2 = nullptr;
  plat::TRVFontNameCombo* cbFontName;
  QComboBox* cbFontSize;
  QMenu* TreeMenu;
  QMenu* EditPopupMenu;
  QMenu* ViewMenu;
  QMenu* ToolbarPopupMenu;
  // The editor menu's items that its rules show or hide on their own.
  QAction* EditMenuPictureSeparator;
  QAction* EditMenuPropertiesSeparator;
  QAction* EditMenuObjectProperties;
  QAction* EditMenuTableProperties;
  QAction* EditMenuLinkInsert;
  QAction* EditMenuLinkSubmenu;
  QMenu* MRUMenu;
  QMenu* WindowMenu;
  QMenu* SkinMenu;
  // The recent list under the open button of whichever toolbar holds it.
  QMenu* OpenButtonMenu;
  plat::TRVActionKit* RVActions;
  plat::TSpTBXCustomizer* SpTBXCustomizer1;
  // The dialogs that live as long as the window.
  TPicturePropForm* PicturePropForm;
  TLinkForm* LinkForm;
  plat::TRVFindDialog* FindDialog;
  TSearchForm* SearchForm = nullptr;
  TSortForm* SortForm;
  TConvertImagesForm* ConvertImagesForm;
  QPrinter Printer;
  plat::THttpClient IdHTTP;

  // Toolbar layout, skin and "FixToolbars" under "Toolbar" of the settings store.
  void SpTBXCustomizer1Load();
  void SpTBXCustomizer1Save();

  // Recent list, settings file, placement and toolbar layout stored, each step on its
  // own, its failure in the error box; then the settings object is freed. Runs once
  // the book windows have closed.
  void FormDestroy();

  // Closes every book window in the frame's order. False when one stayed open.
  bool actCloseAllClick();

protected:
  void showEvent(QShowEvent* Event) override;
  void closeEvent(QCloseEvent* Event) override;
  bool event(QEvent* Event) override;
  bool eventFilter(QObject* Watched, QEvent* Event) override;

private:
  void FormCreate();
  void ShowHint(const QString& Hint);

  // MainFormMenus.cpp
  void MakeMenus();
  void MakeToolbars();
  void MakePopupMenus();
  void FillRecentMenu(QMenu& Menu);
  void FillWindowList();
  void FillSkinMenu();
  // Gives the open command's toolbar button its drop-down; the customizer makes
  // buttons anew when it moves items.
  void AttachOpenButtonMenu();
  // Hands the customizer every command of the window that no toolbar holds, so that
  // its command list offers them for the toolbars.
  void OfferUnplacedCommands();

  // The commands of the frame itself.
  void ConnectActions();
  // The book window's structure commands: new items, delete, moves, sort.
  void ConnectStructureActions();
  void actFixToolbarsExecute(bool Checked);
  void actPrintSetupClick();
  void actAboutClick();
  void CustomizeActionBars1Click();
  // The book window's search, statistics, printing and export (MainFormBookReads.cpp).
  void ConnectBookReadCommands();

  // A new book window, maximised when it is the only one, opening FileName (an
  // existing book, or one just made when NewBook). False when the book did not open:
  // the error was shown and the window closed.
  bool OpenBookWindow(const std::string& FileName, bool NewBook);
  // The editors' menu and the updates of the enabling rules for a new book window.
  void ConnectBookWindow(TBookForm& Form);
  // The tree of the active book window expanded or collapsed whole.
  void ExpandTree(bool Expand);

  // MainFormEditor.cpp
  void ConnectEditorCommands();
  void MarkItemModified();
  // Enter in a font box, or an entry picked from its list: the change applies.
  void FontBoxDone(QComboBox& Box);
  bool FontBoxKeyDown(QObject* Watched, QEvent* Event);
  void rvActionCopy1Update(QAction& Action);
  void rvActionSelectAll1Update(QAction& Action);

  // Set while the window itself fills the font boxes.
  bool FUpdating = false;
  // The values a style conversion applies.
  std::u16string FontName;
  int FontSize = 0;
  TRecentFiles MRUList;
  QTimer FActionUpdate;
  bool FShownOnce = false;
  bool FDestroyed = false;
  QList<QAction*> FWindowListItems;
};

}  // namespace larderix
