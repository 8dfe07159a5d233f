#include "app/settings/RegIniFile.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>

#include "tests/support/ChildProcess.h"
#include "tests/support/TempDir.h"

namespace larderix {
namespace {

using qdb::test::ChildProcess;
using qdb::test::TempDir;

// The text with its line feeds as \n, to go on one line to the parent.
std::string Escaped(const std::string& Text) {
  std::string result;
  for (char c : Text) result += c == '\n' ? std::string("\\n") : std::string(1, c);
  return result;
}

// args[0]: the settings folder (XDG_CONFIG_HOME). Writes a few values through the
// adapter and prints what it reads back, one per line.
QDB_CHILD_SCENARIO(StoreWriteAndRead) {
  setenv("XDG_CONFIG_HOME", args[0].c_str(), 1);
  {
    TRegIniFile store;
    store.WriteString("Options\\", "RecentFiles", "/a.lrx\n/My books/b, c.lrx\n");
    store.WriteBool("Options\\", "LoadLast", false);
    store.WriteInteger("Viewer\\StyleTitle", "Size", 22);
    store.WriteString("Viewer\\StyleTitle", "FontName", "Verdana");
    store.Flush();
  }
  const TRegIniFile store;
  std::cout << Escaped(store.ReadString("Options\\", "RecentFiles", "<none>")) << "|"
            << store.ReadBool("Options\\", "LoadLast", true) << "|"
            << store.ReadInteger("Viewer\\StyleTitle", "Size", 0) << "|"
            << store.ReadInteger("Viewer\\StyleTitle", "FontName", -1) << "|"
            << store.ReadString("Viewer\\StyleTitle", "size", "<none>") << "|"
            << store.ReadString("Viewer\\StyleTitle\\", "Size", "<none>") << "|"
            << store.ReadString("Viewer", "Size", "<none>") << std::endl;
  return 0;
}

TEST(RegIniFileTest, KeepsSectionsAsGroupsOfTheStoreInTheUsersSettingsFolder) {
  TempDir dir;
  ChildProcess child = ChildProcess::Start("StoreWriteAndRead", {dir.Path()});
  EXPECT_EQ(child.ReadLine(), "/a.lrx\\n/My books/b, c.lrx\\n|0|22|-1|<none>|22|<none>");
  EXPECT_EQ(child.Wait(), 0);
  const QSettings file(QString::fromStdString(dir.File("Velmont soft/Larderix.ini")), QSettings::IniFormat);
  EXPECT_EQ(file.childGroups(), QStringList({"Options", "Viewer"}));
  EXPECT_EQ(file.value("Viewer/StyleTitle/Size").toString(), "22");
  EXPECT_EQ(file.value("Options/LoadLast").toString(), "0");
}

// args[0]: the settings folder, whose store the parent wrote by hand.
QDB_CHILD_SCENARIO(StoreRead) {
  setenv("XDG_CONFIG_HOME", args[0].c_str(), 1);
  const TRegIniFile store;
  std::cout << store.ReadString("Options\\", "RecentFiles", "<none>") << "|"
            << store.ReadInteger("Viewer\\", "BgColor", -1) << "|"
            << store.ReadInteger("Viewer\\StyleTitle", "Align", -1) << "|"
            << store.ReadInteger("Viewer\\StyleTitle", "Size", -1) << "|"
            << store.ReadBool("Options\\", "LoadLast", true) << std::endl;
  return 0;
}

TEST(RegIniFileTest, ReadsValuesOfTheStoreByTheSettingsFileNumberRules) {
  TempDir dir;
  std::filesystem::create_directories(dir.File("Velmont soft"));
  std::ofstream(dir.File("Velmont soft/Larderix.ini")) << "[Options]\nRecentFiles=/a.lrx, /b.lrx\nLoadLast=yes\n"
                                                         "[Viewer]\nBgColor=$FF\nStyleTitle\\Align=0x3\n"
                                                         "StyleTitle\\Size=12abc\n";
  ChildProcess child = ChildProcess::Start("StoreRead", {dir.Path()});
  // An unquoted value with a comma is a list to Qt: it reads back as it was written.
  EXPECT_EQ(child.ReadLine(), "/a.lrx, /b.lrx|255|3|-1|1");
  EXPECT_EQ(child.Wait(), 0);
}

}  // namespace
}  // namespace larderix
