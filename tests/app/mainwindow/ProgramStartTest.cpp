// The program's start: in the test process through TLarderixProgram, and as real
// processes of larderix that find the running instance through the test's runtime
// folder.

#include <gtest/gtest.h>


#include <filesystem>
#include <fstream>

#include <QApplication>
#include <QLabel>
#include <QMdiArea>
#include <QMenuBar>

#include "app/bookwindow/BookForm.h"
#include "app/mainwindow/LarderixMainForm.h"
#include "app/settings/Config.h"
#include "app/startup/LarderixProgram.h"
#include "app/startup/ReadyLine.h"
#include "engine/sql/expressions/QDBSQLExpressionService.h"
#include "engine/sql/statements/QDBSQLProcessor.h"
#include "tests/app/mainwindow/LarderixChild.h"
#include "tests/app/mainwindow/MainFormFixture.h"
#include "tests/support/TempDir.h"
#include "tests/support/testbook/MakeTestBook.h"

namespace larderix::test {
namespace {

using Strings = std::vector<std::string>;

// An unset variable reads as an empty string, because building a std::string from the null that
// getenv returns is undefined.
std::string Env(const char* Name) { return getenv(Name) ? getenv(Name) : ""; }

std::string SettingsFile() { return Env("XDG_CONFIG_HOME") + "/Larderix/larderix.ini"; }

// Runs the program inside the test process: Book makes the files, Start changes the settings and
// launches, and Stop ends the program and puts back what the next test needs. Program is declared
// last, so it is destroyed before the recorder, the ready line and the folders that it may still
// use.
class ProgramStartTest : public testing::Test {
protected:
  // The engine guard is a local, so it ends with this call and not with the test. Tests call this
  // both before Start and while the program runs.
  std::string Book(const std::string& Name) {
    const std::string path = Folder.File(Name);
    EngineRunning engine;
    MakeSmallBook(path);
    return path;
  }

  // Starts the program in the test process, with the settings changed first.
  TLarderixMainForm* Start(const QStringList& Arguments, const std::function<void(TConfig&)>& Change = {}) {
    // The settings must be on disk before the program is built. Loading them first lets Change
    // touch only the fields it names, while Save writes the others back as they were read.
    if (Change) {
      TConfig settings(ProgramPath());
      settings.Load();
      Change(settings);
      settings.Save();
    }
    // The new program is built before the one already held is destroyed, so a test that starts
    // twice must call Stop in between, as the open-last loop does.
    Program = std::make_unique<TLarderixProgram>(Arguments, ProgramPath());
    // A failed start gives null but leaves Program set, so Stop still takes it down.
    if (!Program->Start(Ready)) return nullptr;
    QApplication::setActiveWindow(Program->MainForm());
    return Program->MainForm();
  }

  // The order matters: the window closes first, then the deletions it asked for are carried out,
  // and only then does the program go.
  void Stop() {
    if (Program && Program->MainForm()) Program->MainForm()->close();
    // Objects given to deleteLater normally wait for the event loop. Sending these events by hand
    // deletes them while the program still exists.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // A second call, such as TearDown's after a test's own Stop, ends here, so the SQL layer is
    // registered again only when a program has really been taken down.
    if (!Program) return;
    Program.reset();
    // The program took the SQL layer away as it ended; the test program keeps it.
    qdb::RegisterSQLExpressionService();
    qdb::RegisterSQLProcessorFactory();
  }

  // Gives the books in FrameOrder's order, the latest used first. Pending deletions are carried
  // out beforehand, so that a window already given up is not listed.
  std::vector<std::string> WindowFiles() {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    Strings files;
    for (TBookForm* form : Program->MainForm()->FrameOrder()) files.push_back(form->FileName());
    return files;
  }

  std::string ProgramPath() const { return ProgramFolder.File("larderix"); }

  // GoogleTest calls this after a failed ASSERT too, so a test that breaks off early does not
  // leave its program to the next one.
  void TearDown() override { Stop(); }

  qdb::test::TempDir ProgramFolder;
  qdb::test::TempDir Folder;
  TReadyLine Ready;
  // The tests compare each entry of Boxes.Boxes as title|text|icon number. Answer must be set
  // before the call that raises the box.
  BoxRecorder Boxes;
  std::unique_ptr<TLarderixProgram> Program;
};

TEST_F(ProgramStartTest, AFreshStartShowsTheEmptyFrameAndWritesTheDefaults) {
  TLarderixMainForm* form = Start({});
  ASSERT_NE(form, nullptr);
  EXPECT_TRUE(form->isVisible());
  EXPECT_EQ(form->windowTitle().toStdString(), "Ларедикс 0.7.4");
  EXPECT_EQ(form->MainMenu->actions().size(), 10);
  EXPECT_TRUE(form->MdiArea->subWindowList().isEmpty());
  // Read while the window is still open: the defaults have to be on disk without waiting for the
  // program to end.
  const std::string settings = FileBytes(SettingsFile());
  EXPECT_NE(settings.find("Files=0"), std::string::npos) << settings;
  EXPECT_NE(settings.find("LoadLast=1"), std::string::npos) << settings;
  EXPECT_NE(settings.find("BgColor=13955322"), std::string::npos) << settings;
  EXPECT_TRUE(std::filesystem::is_regular_file(Env("XDG_DATA_HOME") + "/applications/larderix.desktop"));
  EXPECT_TRUE(Boxes.Boxes.empty());
}

TEST_F(ProgramStartTest, ABookOnTheCommandLineOpensMaximised) {
  const std::string book = Book("book.lrx");
  TLarderixMainForm* form = Start({QString::fromStdString(book)});
  ASSERT_NE(form, nullptr);
  EXPECT_EQ(WindowFiles(), (Strings{book}));
  EXPECT_TRUE(form->FrameOrder().front()->isMaximized());
  EXPECT_EQ(form->FrameOrder().front()->windowTitle().toStdString(), "book.lrx");
  // The load time that follows varies, so only the fixed words are compared. They are 17
  // characters with the last space, counted on the QString, since each Cyrillic letter takes two
  // bytes in UTF-8.
  EXPECT_EQ(form->StatusBarLabel->text().left(17).toStdString(), "Файл загружен за ");
}

// A damaged book on the command line: the window behind the repair question already
// bears the book's name; declined, the error box says in the program's words why the
// book stays closed.
TEST_F(ProgramStartTest, ADamagedBookOnTheCommandLineIsNamedWhileItsRepairIsAsked) {
  const std::string book = Book("damaged.lrx");
  std::filesystem::resize_file(book, std::filesystem::file_size(book) / 2);
  // Set before Start, because the repair question comes up while Start is still running.
  Boxes.Answer = QMessageBox::No;
  TLarderixMainForm* form = Start({QString::fromStdString(book)});
  // Declining the repair does not fail the start: the window stays, with no book in it.
  ASSERT_NE(form, nullptr);
  ASSERT_EQ(Boxes.Boxes.size(), 2u);
  EXPECT_EQ(Boxes.Behind[0], "Ларедикс 0.7.4 - [damaged.lrx]");
  EXPECT_EQ(Boxes.Boxes[1], "Ларедикс 0.7.4|Книгу " + book +
                                " нельзя открыть без восстановления: она повреждена. Чтобы открыть ее, откройте ее "
                                "снова и согласитесь восстановить.|" +
                                std::to_string(int(QMessageBox::Critical)));
  EXPECT_TRUE(WindowFiles().empty());
}

// One row of the open-last table: the LoadLast setting, whether the first recent book is still on
// disk, whether a missing file is named as argument, and whether the first book should open.
struct OpenLastCase {
  const char* Name;
  bool LoadLast;
  bool FirstEntryExists;
  bool ArgumentNamesNoFile;
  bool Opens;
};

TEST_F(ProgramStartTest, TheBookClosedLastOpensWhenAsked) {
  const OpenLastCase cases[] = {
      {"open-last on", true, true, false, true},
      {"first entry missing", true, false, false, false},
      {"open-last off", false, true, false, false},
      {"argument naming no file", true, true, true, false},
  };
  for (const OpenLastCase& c : cases) {
    SCOPED_TRACE(c.Name);
    // The folder serves all the rows, so the case name keeps each row's books apart from the
    // earlier ones.
    const std::string book = Book(std::string("last ") + c.Name + ".lrx");
    const std::string other = Book(std::string("other ") + c.Name + ".lrx");
    if (!c.FirstEntryExists) std::filesystem::remove(book);
    QStringList arguments;
    if (c.ArgumentNamesNoFile) arguments << QString::fromStdString(Folder.File("nothing.lrx"));
    ASSERT_NE(Start(arguments,
                    [&](TConfig& Settings) {
                      Settings.isLoadLast = c.LoadLast;
                      Settings.RecentFiles = "\"" + book + "\",\"" + other + "\"";
                    }),
              nullptr);
    // The second recent book exists in each row, yet it must not open in place of a missing first
    // one. An argument naming no file also keeps the last book closed, and without a message box.
    EXPECT_EQ(WindowFiles(), c.Opens ? Strings{book} : Strings{});
    EXPECT_TRUE(Boxes.Boxes.empty());
    Stop();
  }
}

TEST_F(ProgramStartTest, TheRealProgramStartsAndSaysWhenItIsReady) {
  qdb::test::TempDir home;
  // The child gets its own settings and data folders, so the files checked below can only be its
  // work. The runtime folder is left empty, and the start must manage without it.
  LarderixChild child({}, {{"XDG_CONFIG_HOME", home.File("config")},
                           {"XDG_DATA_HOME", home.File("data")},
                           {"XDG_RUNTIME_DIR", ""},
                           {"TMPDIR", home.Path()}});
  const std::optional<int> ready = child.WaitReady();
  ASSERT_TRUE(ready.has_value()) << child.ErrorOutput();
  EXPECT_GT(*ready, 0);
  const std::string settings = FileBytes(home.File("config/Larderix/larderix.ini"));
  EXPECT_NE(settings.find("LoadLast=1"), std::string::npos) << settings;
  EXPECT_TRUE(std::filesystem::is_regular_file(home.File("data/applications/larderix.desktop")));
  EXPECT_TRUE(std::filesystem::is_regular_file(home.File("data/mime/packages/larderix.xml")));
}

TEST_F(ProgramStartTest, WithoutADisplayTheProgramSaysSoInOneLine) {
  LarderixChild child({}, {{"QT_QPA_PLATFORM", "xcb"}, {"DISPLAY", ""}, {"WAYLAND_DISPLAY", ""}});
  EXPECT_EQ(child.WaitExit(), 1);
  const std::string error = child.ErrorOutput();
  // The whole error output is compared, so a further line from Qt would fail the test as well.
  EXPECT_EQ(error, "larderix: no display to show the window on (set DISPLAY or WAYLAND_DISPLAY)\n");
}

TEST_F(ProgramStartTest, ALaterStartHandsItsBookToTheRunningInstance) {
  const std::string book = Book("handed.lrx");
  TLarderixMainForm* form = Start({});
  ASSERT_NE(form, nullptr);
  // Minimised on purpose, so that the check below shows that a handed-over book brings the window
  // back.
  form->showMinimized();
  const std::string settings = FileBytes(SettingsFile());
  LarderixChild child({book});
  EXPECT_EQ(child.WaitExit(), 0) << child.ErrorOutput();
  EXPECT_EQ(WindowFiles(), (Strings{book}));
  EXPECT_FALSE(form->isMinimized());
  EXPECT_EQ(FileBytes(SettingsFile()), settings);

  // A relative path names the book of the folder it was started in.
  const std::string relative = Book("relative.lrx");
  // The child gets a bare name and its working folder, but the window must bear the full path.
  LarderixChild fromFolder({"relative.lrx"}, {}, Folder.Path());
  EXPECT_EQ(fromFolder.WaitExit(), 0);
  EXPECT_EQ(WindowFiles(), (Strings{relative, book}));

  // Without a file, or with a missing one, the instance only comes forward.
  LarderixChild bare({});
  EXPECT_EQ(bare.WaitExit(), 0);
  LarderixChild missing({Folder.File("missing.lrx")});
  EXPECT_EQ(missing.WaitExit(), 0);
  EXPECT_EQ(WindowFiles(), (Strings{relative, book}));

  // A book that is open already: the child waits until the box is closed.
  LarderixChild again({book});
  EXPECT_EQ(again.WaitExit(), 0);
  EXPECT_EQ(Boxes.Boxes, (Strings{"Информация|Файл " + book + " уже открыт!|" +
                                  std::to_string(int(QMessageBox::Warning))}));
  // The book is not opened twice, but its window comes to the front: {relative, book} turns into
  // {book, relative}.
  EXPECT_EQ(WindowFiles(), (Strings{book, relative}));
}

TEST_F(ProgramStartTest, WithSingleInstanceOffALaterStartRunsOnItsOwn) {
  ASSERT_NE(Start({}, [](TConfig& Settings) { Settings.isSingleInstance = false; }), nullptr);
  LarderixChild child({});
  EXPECT_TRUE(child.WaitReady().has_value()) << child.ErrorOutput();
  // Being ready and still running tells this child from one that handed over, which would have
  // exited with 0.
  EXPECT_TRUE(child.Running());
}

TEST_F(ProgramStartTest, AKilledInstanceLeavesTheNextStartInCharge) {
  const std::string book = Book("third.lrx");
  // Settings of their own: the default turns single-instance on.
  qdb::test::TempDir config;
  // Only the settings folder is replaced. The runtime folder stays the test's own, so the three
  // children look for each other in the same place.
  const std::map<std::string, std::string> environment{{"XDG_CONFIG_HOME", config.Path()}};
  LarderixChild first({}, environment);
  ASSERT_TRUE(first.WaitReady().has_value());
  first.Kill();
  LarderixChild second({}, environment);
  ASSERT_TRUE(second.WaitReady().has_value()) << second.ErrorOutput();
  LarderixChild third({book}, environment);
  // Exit code 0 means that the third start found the second and handed its book over, so the
  // killed first one no longer stands in the way.
  EXPECT_EQ(third.WaitExit(), 0) << second.ErrorOutput();
  EXPECT_TRUE(second.Running());
}

}  // namespace
}  // namespace larderix::test
