// The customizer's Save and Load: the keys it writes, a round trip, damaged values,
// and the layout carried from one real process to the next.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <iostream>
#include <string>

#include <QApplication>

#include "platform/toolbar/SkinManager.h"
#include "platform/toolbar/SpTBXCustomizer.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestMainWindow.h"

namespace plat {
namespace {

using qdb::test::ChildProcess;
using qdb::test::TempDir;
using test::TTestMainWindow;

// The group all of the customizer's keys go under, as in "Toolbar/Items/TBToolbar1".
const QString Key = QStringLiteral("Toolbar");

// Everything the customizer may change, one line per part.
std::string DescribeLayout(TTestMainWindow& Window) {
  QStringList lines;
  for (QToolBar* toolbar : Window.Customizer->Toolbars()) {
    // Null for a plain QToolBar, which has no display mode; its line then carries no "mode" part.
    auto* own = qobject_cast<TSpTBXToolbar*>(toolbar);
    lines << toolbar->objectName() + ": " + TTestMainWindow::ItemNames(*toolbar).join(' ') +
                 (own ? " mode " + QString::number(own->DisplayMode()) : QString()) +
                 (toolbar->isHidden() ? " hidden" : "");
  }
  QStringList items;
  for (QAction* item : Window.Customizer->Items()) items << (item->isSeparator() ? "-" : item->objectName());
  lines << "items: " + items.join(' ');
  QStringList shortcuts;
  // Commands follow the toolbars and then the item list, so a moved item also changes its place in
  // this line, even if its shortcut is the same.
  for (QAction* command : Window.Customizer->Commands())
    shortcuts << command->objectName() + "=" + command->shortcut().toString(QKeySequence::PortableText);
  lines << "shortcuts: " + shortcuts.join(' ');
  // Kept last, so that a test can cut the skin off at "skin: " and compare the rest.
  lines << "skin: " + SkinManager().CurrentSkin();
  return lines.join('\n').toStdString();
}

// The changes the tests make: items moved, modes, a hidden toolbar, shortcuts moved
// and cleared, a blank separator, and the skin that is not the current one.
void ChangeLayout(TTestMainWindow& Window) {
  TSpTBXCustomizer& customizer = *Window.Customizer;
  customizer.MoveItemToToolbar(Window.Command("actSort"), Window.Standard, Window.Command("actPrint"));
  customizer.MoveItemToItems(Window.Command("actFileOpen"));
  customizer.MoveItemToToolbar(customizer.NewSeparator(true), Window.Editing, nullptr);
  // With this and the next move Plain is left empty, which checks that a toolbar without items is
  // stored and loaded as such.
  customizer.MoveItemToItems(Window.Command("actAbout"));
  customizer.MoveItemToItems(Window.Command("actSetup"));
  Window.Standard->SetDisplayMode(tbdmImageAndText);
  Window.Editing->SetDisplayMode(tbdmTextOnly);
  Window.Plain->hide();
  // Ctrl+B is taken from one command and given to another, so a load has to apply both the cleared
  // shortcut and the new one.
  customizer.SetItemShortcut(Window.Command("actBold"), QKeySequence());
  customizer.SetItemShortcut(Window.Command("actCustomize"), QKeySequence("Ctrl+B"));
  const QStringList skins = SkinManager().SkinNames();
  // Needs at least two skins, and changes the skin for the whole process, not just for this
  // window.
  SkinManager().SetSkin(skins[0] == SkinManager().CurrentSkin() ? skins[1] : skins[0]);
}

// What DescribeLayout gives after ChangeLayout. It stops at "skin: " because the skin's name
// depends on the styles Qt offers; tests append it. The double space after "PlainToolbar:" is its
// empty item list.
const char* const ChangedLayout =
    "TBToolbar1: actFileNew actFileSave - actSort actPrint mode 2\n"
    "TBToolbar2: actBold actItalic - actUndo _ mode 3\n"
    "PlainToolbar:  hidden\n"
    "items: actCustomize actFileOpen actAbout actSetup\n"
    "shortcuts: actFileNew=Ctrl+N actFileSave=Ctrl+S actSort=Ctrl+T actPrint=Ctrl+P actBold= actItalic=Ctrl+I "
    "actUndo=Ctrl+Z actCustomize=Ctrl+B actFileOpen=Ctrl+O actAbout=F1 actSetup=\n"
    "skin: ";

// Makes the same choice as ChangeLayout, so it must be called while the starting skin is current;
// after ChangeLayout it could name a different one.
std::string FirstOtherSkin() {
  const QStringList skins = SkinManager().SkinNames();
  return (skins[0] == SkinManager().CurrentSkin() ? skins[1] : skins[0]).toStdString();
}

// args: the settings file, then "save" (change the layout and save it with the extra
// option FixToolbars=0) or "load" (load it and describe the layout and the extra
// options it gave back).
QDB_CHILD_SCENARIO(ToolbarLayout) {
  // Must come before the QApplication, which picks its platform plugin when constructed; the child
  // then needs no display.
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  // QApplication keeps references to argc and argv, so these locals are declared before it and
  // outlive it.
  int argc = 1;
  char name[] = "toolbar_layout";
  char* argv[] = {name, nullptr};
  QApplication application(argc, argv);
  TTestMainWindow window;
  QSettings store(QString::fromStdString(args[0]), QSettings::IniFormat);
  if (args[1] == "save") {
    window.Customizer->Load(store, Key);  // as the program does at start
    ChangeLayout(window);
    window.Customizer->OnSave = [](TCustomizerExtraOptions& Options) { Options["FixToolbars"] = "0"; };
    window.Customizer->Save(store, Key);
    // Writes the pending changes now; only after that does status() tell whether the file could be
    // written.
    store.sync();
    std::cout << (store.status() == QSettings::NoError ? "saved" : "failed") << std::endl;
    return 0;
  }
  TCustomizerExtraOptions extra;
  // Set before Load, which hands over the extra options through this callback.
  window.Customizer->OnLoad = [&](const TCustomizerExtraOptions& Options) { extra = Options; };
  window.Customizer->Load(store, Key);
  // Keys and values are joined separately: one option gives "FixToolbars=0", none gives just "=".
  // The "end" line tells ReadDescription where to stop.
  std::cout << DescribeLayout(window) << "\nextra: " << QStringList(extra.keys()).join(' ').toStdString() << "="
            << QStringList(extra.values()).join(' ').toStdString() << "\nend" << std::endl;
  return 0;
}

std::string ReadDescription(ChildProcess& Child) {
  std::string text;
  // Also stops at the marks for a closed pipe and a timeout, so a child that dies early gives a
  // short text and a failed comparison, not an endless loop.
  for (std::string line = Child.ReadLine(); line != "end" && line != "<eof>" && line != "<timeout>";
       line = Child.ReadLine())
    text += line + "\n";
  return text;
}

class LayoutStoreTest : public testing::Test {
protected:
  QString File() const { return QString::fromStdString(FFolder.File("store.ini")); }
  // Runs after a failed test as well, so a skin set by ChangeLayout or Load does not reach the
  // next one.
  void TearDown() override { SkinManager().SetSkin(FSkin); }

  TempDir FFolder;
  // Read when the fixture is built, before the test body can change the skin.
  QString FSkin = SkinManager().CurrentSkin();
};

TEST_F(LayoutStoreTest, SaveWritesItemsModesChangedShortcutsSkinAndExtraOptions) {
  TTestMainWindow window;
  window.Customizer->Reset();  // captures the layout before any change
  ChangeLayout(window);
  window.Customizer->OnSave = [](TCustomizerExtraOptions& Options) { Options["FixToolbars"] = "1"; };
  {
    // The block ends this store's life, and its destructor writes what is pending before the file
    // is opened again below.
    QSettings store(File(), QSettings::IniFormat);
    // Save must clear out old entries of its own group, such as a toolbar that is gone, yet leave
    // keys outside the group alone.
    store.setValue("Toolbar/Items/Gone", "left from before");
    store.setValue("Other/Key", "kept");
    window.Customizer->Save(store, Key);
  }
  const QSettings store(File(), QSettings::IniFormat);
  EXPECT_EQ(store.value("Toolbar/Items/TBToolbar1").toString(), "actFileNew actFileSave - actSort actPrint");
  // In the file a blank separator is "-blank" and a line separator "-", unlike the "_" of the
  // descriptions.
  EXPECT_EQ(store.value("Toolbar/Items/TBToolbar2").toString(), "actBold actItalic - actUndo -blank");
  EXPECT_EQ(store.value("Toolbar/Items/PlainToolbar").toString(), "");
  EXPECT_FALSE(store.contains("Toolbar/Items/Gone"));
  EXPECT_EQ(store.value("Toolbar/DisplayMode/TBToolbar1").toString(), "2");
  EXPECT_EQ(store.value("Toolbar/DisplayMode/TBToolbar2").toString(), "3");
  EXPECT_FALSE(store.contains("Toolbar/DisplayMode/PlainToolbar"));
  EXPECT_EQ(store.value("Toolbar/Shortcuts/actBold").toString(), "");
  EXPECT_EQ(store.value("Toolbar/Shortcuts/actCustomize").toString(), "Ctrl+B");
  // These are actBold, cleared, and actCustomize, given Ctrl+B. The others still have the
  // shortcuts of the captured layout and get no key.
  EXPECT_EQ(store.allKeys().filter("Toolbar/Shortcuts/").size(), 2) << "only the changed shortcuts";
  EXPECT_EQ(store.value("Toolbar/Skin").toString().toStdString(), SkinManager().CurrentSkin().toStdString());
  EXPECT_EQ(store.value("Toolbar/FixToolbars").toString(), "1");
  // Where the toolbars stand and whether they are shown travels in QMainWindow's own state bytes.
  EXPECT_EQ(store.value("Toolbar/State").toByteArray(), window.saveState());
  EXPECT_EQ(store.value("Other/Key").toString(), "kept");
}

TEST_F(LayoutStoreTest, DamagedValuesArePassedOverAndTheRestIsLoaded) {
  {
    QSettings store(File(), QSettings::IniFormat);
    store.setValue("Toolbar/State", QByteArray("not a state"));
    store.setValue("Toolbar/Skin", "NoSuchSkin");
    // The unknown name and the second actPrint are skipped, leaving "actPrint - actFileNew".
    // actFileOpen and actFileSave, which the value does not name, end up in the item list and are
    // not lost.
    store.setValue("Toolbar/Items/TBToolbar1", "actGone actPrint - actPrint actFileNew");
    store.setValue("Toolbar/Items/NoSuchToolbar", "actSort");
    // 9 is outside 0 to 3 and "abc" is no number, so both toolbars stay at mode 0; PlainToolbar
    // has no mode to set.
    store.setValue("Toolbar/DisplayMode/TBToolbar1", "9");
    store.setValue("Toolbar/DisplayMode/TBToolbar2", "abc");
    store.setValue("Toolbar/DisplayMode/PlainToolbar", "1");
    // actBold keeps Ctrl+B because its stored text is no valid shortcut. Ctrl+Q goes to actItalic,
    // since the other entry that claims it names no known command.
    store.setValue("Toolbar/Shortcuts/actBold", "Ctrl+Bogus");
    store.setValue("Toolbar/Shortcuts/actGone", "Ctrl+Q");
    store.setValue("Toolbar/Shortcuts/actItalic", "Ctrl+Q");
  }
  TTestMainWindow window;
  QSettings store(File(), QSettings::IniFormat);
  window.Customizer->Load(store, Key);
  EXPECT_EQ(DescribeLayout(window),
            "TBToolbar1: actPrint - actFileNew mode 0\n"
            "TBToolbar2: actBold actItalic - actUndo mode 0\n"
            "PlainToolbar: actAbout actSetup\n"
            "items: actCustomize actSort actFileOpen actFileSave\n"
            "shortcuts: actPrint=Ctrl+P actFileNew=Ctrl+N actBold=Ctrl+B actItalic=Ctrl+Q actUndo=Ctrl+Z "
            "actAbout=F1 actSetup= actCustomize= actSort=Ctrl+T actFileOpen=Ctrl+O actFileSave=Ctrl+S\n"
            "skin: " + FSkin.toStdString());
}

TEST_F(LayoutStoreTest, LoadThenResetGivesBackTheLayoutOfTheProgram) {
  // Taken first, while the starting skin is still current.
  const std::string otherSkin = FirstOtherSkin();
  {
    TTestMainWindow window;
    window.Customizer->Reset();  // captures the layout before any change
    ChangeLayout(window);
    QSettings store(File(), QSettings::IniFormat);
    window.Customizer->Save(store, Key);
  }
  // Back to the starting skin, so that Load itself has to switch to the stored one.
  SkinManager().SetSkin(FSkin);
  TTestMainWindow window;
  const std::string before = DescribeLayout(window);
  QSettings store(File(), QSettings::IniFormat);
  window.Customizer->Load(store, Key);
  EXPECT_EQ(DescribeLayout(window), ChangedLayout + otherSkin);
  // Gives back the program's layout, not the loaded one, which works only if Load captures the
  // layout before it applies the stored values.
  window.Customizer->Reset();
  // The skin is not part of the layout.
  EXPECT_EQ(DescribeLayout(window).substr(0, before.rfind("skin: ")), before.substr(0, before.rfind("skin: ")));
}

TEST_F(LayoutStoreTest, ALayoutSavedByOneProcessComesBackInTheNext) {
  const std::string file = File().toStdString();
  // Nothing has been saved yet, so this child shows what a first start gives: the built-in layout,
  // the starting skin and no extra options.
  ChildProcess first = ChildProcess::Start("ToolbarLayout", {file, "load"});
  const std::string defaults = ReadDescription(first);
  EXPECT_EQ(first.Wait(), 0);
  EXPECT_EQ(defaults,
            "TBToolbar1: actFileNew actFileOpen actFileSave - actPrint mode 0\n"
            "TBToolbar2: actBold actItalic - actUndo mode 0\n"
            "PlainToolbar: actAbout actSetup\n"
            "items: actCustomize actSort\n"
            "shortcuts: actFileNew=Ctrl+N actFileOpen=Ctrl+O actFileSave=Ctrl+S actPrint=Ctrl+P actBold=Ctrl+B "
            "actItalic=Ctrl+I actUndo=Ctrl+Z actAbout=F1 actSetup= actCustomize= actSort=Ctrl+T\n"
            "skin: " + FSkin.toStdString() + "\nextra: =\n");

  // Waiting for "saved" and for the exit makes sure the file is complete before the next process
  // reads it.
  ChildProcess saver = ChildProcess::Start("ToolbarLayout", {file, "save"});
  EXPECT_EQ(saver.ReadLine(), "saved");
  EXPECT_EQ(saver.Wait(), 0);

  ChildProcess loader = ChildProcess::Start("ToolbarLayout", {file, "load"});
  // This process has not changed its skin, so FirstOtherSkin names the one the saver switched to,
  // provided both started with the same skin.
  EXPECT_EQ(ReadDescription(loader), ChangedLayout + FirstOtherSkin() + "\nextra: FixToolbars=0\n");
  EXPECT_EQ(loader.Wait(), 0);
}

}  // namespace
}  // namespace plat
