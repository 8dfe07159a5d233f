#pragma once
// A main window over settings of its own (a settings file beside a program in a
// private folder), shown on the offscreen platform, and the dumps of its menus and
// toolbars that the tests compare.

#include <memory>
#include <string>
#include <vector>

#include <QMessageBox>
#include <QTimer>

#include <QMenu>
#include <QToolBar>
#include <QWidget>

#include "app/mainwindow/LarderixMainForm.h"
#include "tests/app/bookstore/OldBookReading.h"
#include "tests/support/TempDir.h"

namespace larderix::test {

// The icon number a message box shows for an error, as the tests read it back.
inline const std::string kErrorIcon = std::to_string(int(QMessageBox::Critical));

// Answers every message box that opens while it lives, noting what it showed:
// "caption|text|icon" (icon as QMessageBox::Icon's number). Answer picks the button:
// a standard one, or one of the box's own by its role (Yes, No).
class BoxRecorder {
public:
  explicit BoxRecorder(QMessageBox::StandardButton Answer = QMessageBox::Ok);
  ~BoxRecorder();
  std::vector<std::string> Boxes;
  // The caption of the window each box stood over, when it came.
  std::vector<std::string> Behind;
  QMessageBox::StandardButton Answer;

private:
  QTimer FTimer;
};

// The engine started for as long as it lives (the SQL layer is registered for the
// whole test program).
class EngineRunning {
public:
  EngineRunning();
  ~EngineRunning();
};

class MainFormFixture {
public:
  // Settings with isLoadLast off unless asked otherwise, an empty user settings store;
  // the window shown.
  MainFormFixture();
  ~MainFormFixture();

  TLarderixMainForm& Form() { return *FForm; }
  QAction& Act(const char* Name);
  const qdb::test::TempDir& Folder() const { return FFolder; }
  std::string ProgramPath() const { return FFolder.File("larderix"); }

  // Makes the window again over the same settings, as a restart would.
  void Restart();
  // Closes the window as the user would; false when it stayed open.
  bool Close();
  // The titles of the book windows, front first.
  std::vector<std::string> WindowTitles();
  std::vector<std::string> RecentFiles() { return FForm->RecentFiles().Items(); }

private:
  EngineRunning FEngine;
  qdb::test::TempDir FFolder;
  std::unique_ptr<TLarderixMainForm> FForm;
};

// A book of three recipes in one section, written at Path (the engine must run).
void MakeSmallBook(const std::string& Path);

// One line per item: its caption (a menu's own, a button's on a toolbar) and a tab
// with the shortcut when it has one; "-" for a separator; a submenu's items indented
// below it. Hidden items are left out.
std::string MenuListing(const QWidget& Menu, bool ButtonCaptions = false, int Depth = 0);

}  // namespace larderix::test
