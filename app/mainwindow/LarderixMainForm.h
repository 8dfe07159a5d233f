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

#include "app/mainwindow/RecentFiles.h"
#include "platform/net/HttpClient.h"

class QComboBox;
class QLabel;
class QMdiArea;
class QMdiSubWindow;
class QMenu;
class QToolButton;

namespace plat {
class TRVActionKit;
class TRVFontNameCombo;
class TSpTBXCustomizer;
class TSpTBXToolbar;
}  // namespace plat

namespace larderix {

class TLarderixMainForm : public QMainWindow {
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
  QList<QMdiSubWindow*> FrameOrder() const;
  // A closing book window's file goes to the top of the recent list.
  void AddRecentFile(const std::string& FileName);

  QMdiArea* MdiArea;
  QLabel* StatusBarLabel;
  QMenuBar* MainMenu;
  plat::TSpTBXToolbar* TBToolbar1 = nullptr;
  plat::TSpTBXToolbar* TBToolbar2 = nullptr;
  plat::TRVFontNameCombo* cbFontName;
  QComboBox* cbFontSize;
  QMenu* TreePopupMenu;
  QMenu* EditPopupMenu;
  QMenu* ViewPopupMenu;
  QMenu* ToolbarPopupMenu;
  QMenu* MRUMenu;
  QMenu* WindowMenu;
  QMenu* SkinMenu;
  // The recent list under the open button of whichever toolbar holds it.
  QMenu* OpenButtonMenu;
  plat::TRVActionKit* RVActions;
  plat::TSpTBXCustomizer* SpTBXCustomizer1;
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

  // The commands of the frame itself.
  void ConnectActions();
  void actFixToolbarsExecute(bool Checked);
  void actPrintSetupClick();
  void actAboutClick();
  void CustomizeActionBars1Click();

  void RunSafely(const std::function<void()>& Command);

  // MainFormBooks.cpp: what the frame asks of its book windows.
  // A new book window, maximised when it is the only one, opening FileName (an
  // existing book, or one just made when NewBook). False when the book did not open.
  bool OpenBookWindow(const std::string& FileName, bool NewBook);
  std::string BookWindowFileName(QMdiSubWindow& Window) const;
  // Every book window takes the changed settings.
  void ConfigChanged();

  TRecentFiles MRUList;
  bool FShownOnce = false;
  bool FDestroyed = false;
  QList<QAction*> FWindowListItems;
};

}  // namespace larderix
