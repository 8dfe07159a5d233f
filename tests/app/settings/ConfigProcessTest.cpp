// The settings in real processes: first starts with a settings store, a per-user
// folder that cannot be written, crashes in the middle of a save, and a process that
// loads while another saves.

#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <random>
#include <string>
#include <thread>

#include "app/settings/Config.h"
#include "app/settings/SettingsStore.h"
#include "tests/app/settings/ConfigDescription.h"
#include "tests/app/settings/KillAtCall.h"
#include "tests/app/settings/SettingsFiles.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/FileFaults.h"
#include "tests/support/TempDir.h"

namespace larderix {
namespace {

using qdb::test::ChildProcess;
using qdb::test::FileFaults;
using qdb::test::TempDir;
using test::DataFile;
using test::DescribeConfig;
using test::PlaceStore;
using test::ReadFile;
using test::WriteFile;

// The settings probe. args: the settings folder (XDG_CONFIG_HOME), the program's path
// and a file that receives standard error. Starts as the program does, loads and
// prints every field.
QDB_CHILD_SCENARIO(SettingsProbe) {
  setenv("XDG_CONFIG_HOME", args[0].c_str(), 1);
  if (!freopen(args[2].c_str(), "w", stderr)) return 2;
  TConfig settings(args[1]);
  settings.Load();
  std::cout << DescribeConfig(settings) << std::endl;
  return 0;
}

// args: the settings folder whose store holds every setting. Loads the store, empties
// it, writes the settings back with SaveReg and prints each key whose value differs
// from the checked-in store, then "done".
QDB_CHILD_SCENARIO(SaveRegRoundTrip) {
  setenv("XDG_CONFIG_HOME", args[0].c_str(), 1);
  TConfig settings(args[0] + "/bin/larderix");
  settings.LoadReg();
  OpenSettingsStore()->clear();
  settings.SaveReg();
  const std::unique_ptr<QSettings> store = OpenSettingsStore();
  const QSettings fixture(QString::fromStdString(args[1]), QSettings::IniFormat);
  for (const QString& key : fixture.allKeys())
    if (store->value(key).toString() != fixture.value(key).toString()) std::cout << key.toStdString() << std::endl;
  if (store->allKeys() != fixture.allKeys()) std::cout << "different keys" << std::endl;
  std::cout << "done" << std::endl;
  return 0;
}

// Two settings that differ in their first and last keys and have as many recent files.
void SetVersion(TConfig& Settings, int Version) {
  Settings.RecentFiles = Version == 0 ? "/a1.lrx,/a2.lrx" : "/b1.lrx,/b2.lrx";
  Settings.BackGround = Version + 1;
  Settings.stComment.Para->LineSpacing = 150 + Version;
}

// args: the program's path (its settings file beside it), then the file system call
// of the save at which to be killed, or "loop" to save the two versions in turn until
// killed, or "count:N" to save N times and print "done".
QDB_CHILD_SCENARIO(SaveSettings) {
  TConfig settings(args[0]);
  settings.Load();
  const std::string mode = args[1];
  if (mode == "loop") {
    std::cout << "saving" << std::endl;
    for (int i = 0;; ++i) {
      SetVersion(settings, i % 2);
      settings.Save();
    }
  }
  if (mode.starts_with("count:")) {
    const int count = std::stoi(mode.substr(6));
    for (int i = 0; i < count; ++i) {
      SetVersion(settings, i % 2);
      settings.Save();
    }
    std::cout << "done" << std::endl;
    return 0;
  }
  SetVersion(settings, 1);
  test::KillAtCall killer(std::stoi(mode));
  settings.Save();
  std::cout << "saved" << std::endl;
  return 0;
}

class ConfigProcessTest : public testing::Test {
protected:
  std::string Program() const { return FProgramFolder.File("larderix"); }
  std::string BesideProgram() const { return FProgramFolder.File("larderix.ini"); }

  // Runs the probe on the settings folder ConfigHome; returns what it printed and
  // puts its standard error into Errors.
  std::string Probe(const std::string& ConfigHome, std::string* Errors = nullptr) {
    const std::string errorFile = FProgramFolder.File("stderr.txt");
    ChildProcess child = ChildProcess::Start("SettingsProbe", {ConfigHome, Program(), errorFile});
    const std::string line = child.ReadLine();
    EXPECT_EQ(child.Wait(), 0);
    if (Errors) *Errors = ReadFile(errorFile);
    std::filesystem::remove(errorFile);
    return line;
  }

  // What a settings file with Bytes loads as, beside a program of a folder of its own.
  static std::string LoadedDescription(const std::string& Bytes) {
    TempDir folder;
    WriteFile(folder.File("larderix.ini"), Bytes);
    TConfig settings(folder.File("larderix"));
    settings.Load();
    return DescribeConfig(settings);
  }

  TempDir FProgramFolder;
  TempDir FConfigHome;
};

TEST_F(ConfigProcessTest, AFirstStartCarriesTheStoresSettingsIntoANewFileOnce) {
  PlaceStore(FConfigHome.Path(), "store-migrate.ini");
  const std::string migrated = DataFile("golden-migrated.ini");
  EXPECT_EQ(Probe(FConfigHome.Path()), LoadedDescription(migrated));
  EXPECT_EQ(ReadFile(FConfigHome.File("Larderix/larderix.ini")), migrated);
  // The store changes afterwards: the file stands and stays as it is.
  PlaceStore(FConfigHome.Path(), "store-complete.ini");
  EXPECT_EQ(Probe(FConfigHome.Path()), LoadedDescription(migrated));
  EXPECT_EQ(ReadFile(FConfigHome.File("Larderix/larderix.ini")), migrated);
}

TEST_F(ConfigProcessTest, AnUnwritablePerUserFolderStartsWithTheStoresSettings) {
  PlaceStore(FConfigHome.Path(), "store-migrate.ini");
  // A file where the folder should be: neither folder nor settings file can be made.
  WriteFile(FConfigHome.File("Larderix"), "");
  std::string errors;
  EXPECT_EQ(Probe(FConfigHome.Path(), &errors), LoadedDescription(DataFile("golden-migrated.ini")));
  EXPECT_EQ(errors, "Unable to write to " + FConfigHome.File("Larderix/larderix.ini") + ": Not a directory\n");
  EXPECT_EQ(ReadFile(FConfigHome.File("Larderix")), "");
  // Once the folder can be made, the next start writes the file.
  std::filesystem::remove(FConfigHome.File("Larderix"));
  Probe(FConfigHome.Path(), &errors);
  EXPECT_EQ(errors, "");
  EXPECT_EQ(ReadFile(FConfigHome.File("Larderix/larderix.ini")), DataFile("golden-migrated.ini"));
}

TEST_F(ConfigProcessTest, SaveRegWritesWhatLoadRegRead) {
  PlaceStore(FConfigHome.Path(), "store-complete.ini");
  ChildProcess child = ChildProcess::Start(
      "SaveRegRoundTrip", {FConfigHome.Path(), std::string(QDB_TESTS_DIR "/app/settings/data/store-complete.ini")});
  EXPECT_EQ(child.ReadLine(), "done");
  EXPECT_EQ(child.Wait(), 0);
}

// The bytes of the settings file after saving version 0 over an empty one, and after
// saving version 1 over that.
struct TVersionBytes {
  std::string Old;
  std::string New;
};

TVersionBytes SavedVersions() {
  TempDir folder;
  WriteFile(folder.File("larderix.ini"), "");
  TConfig settings(folder.File("larderix"));
  settings.Load();
  SetVersion(settings, 0);
  settings.Save();
  TVersionBytes bytes;
  bytes.Old = ReadFile(folder.File("larderix.ini"));
  SetVersion(settings, 1);
  settings.Save();
  bytes.New = ReadFile(folder.File("larderix.ini"));
  return bytes;
}

// The number of file system calls one save over the old version makes.
int CallsOfOneSave(const std::string& OldBytes) {
  TempDir folder;
  WriteFile(folder.File("larderix.ini"), OldBytes);
  TConfig settings(folder.File("larderix"));
  settings.Load();
  SetVersion(settings, 1);
  FileFaults counter;
  settings.Save();
  return counter.TotalCalls();
}

TEST_F(ConfigProcessTest, AProcessKilledAtAnyStepOfASaveLeavesTheOldFileOrTheNew) {
  const TVersionBytes versions = SavedVersions();
  const int calls = CallsOfOneSave(versions.Old);
  ASSERT_GT(calls, 5);
  for (int call = 1; call <= calls + 1; ++call) {
    SCOPED_TRACE("killed at call " + std::to_string(call));
    WriteFile(BesideProgram(), versions.Old);
    ChildProcess child = ChildProcess::Start("SaveSettings", {Program(), std::to_string(call)});
    const int exitCode = child.Wait();
    const std::string bytes = ReadFile(BesideProgram());
    if (call <= calls) {
      EXPECT_EQ(exitCode, 128 + SIGKILL);
      EXPECT_TRUE(bytes == versions.Old || bytes == versions.New);
    } else {
      EXPECT_EQ(exitCode, 0);
      EXPECT_EQ(bytes, versions.New);
    }
  }
}

TEST_F(ConfigProcessTest, AProcessKilledAtSeededMomentsLeavesAWholeFile) {
  const TVersionBytes versions = SavedVersions();
  std::mt19937 random(34);
  std::uniform_int_distribution<int> delayMicroseconds(0, 20000);
  // Each moment starts a process of this test program; an ordinary run takes 40 of
  // them, QDB_KILL_MOMENTS asks for another number.
  const char* asked = std::getenv("QDB_KILL_MOMENTS");
  const int moments = asked != nullptr ? std::atoi(asked) : 40;
  for (int point = 0; point < moments; ++point) {
    WriteFile(BesideProgram(), versions.Old);
    ChildProcess child = ChildProcess::Start("SaveSettings", {Program(), "loop"});
    ASSERT_EQ(child.ReadLine(), "saving");
    std::this_thread::sleep_for(std::chrono::microseconds(delayMicroseconds(random)));
    child.Kill(SIGKILL);
    child.Wait();
    const std::string bytes = ReadFile(BesideProgram());
    ASSERT_TRUE(bytes == versions.Old || bytes == versions.New) << "point " << point;
  }
}

TEST_F(ConfigProcessTest, ALoadWhileAnotherProcessSavesNeverMissesAKey) {
  const TVersionBytes versions = SavedVersions();
  const std::string oldSettings = LoadedDescription(versions.Old);
  const std::string newSettings = LoadedDescription(versions.New);
  WriteFile(BesideProgram(), versions.Old);
  ChildProcess saver = ChildProcess::Start("SaveSettings", {Program(), "count:1000"});
  // The saver prints only when it is done; until then, load and check that every
  // load found one whole version.
  std::string line;
  std::atomic<bool> done = false;
  std::thread reader([&] {
    line = saver.ReadLine(std::chrono::seconds(240));
    done = true;
  });
  TConfig settings(Program());
  int loads = 0;
  std::string partial;
  while (!done && partial.empty()) {
    settings.Load();
    ++loads;
    const std::string loaded = DescribeConfig(settings);
    if (loaded != oldSettings && loaded != newSettings) partial = loaded;
  }
  reader.join();
  EXPECT_EQ(partial, "");
  EXPECT_EQ(line, "done");
  EXPECT_EQ(saver.Wait(), 0);
  EXPECT_GT(loads, 0);
}

}  // namespace
}  // namespace larderix
