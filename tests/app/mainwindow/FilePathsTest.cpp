/*
 * Checks how paths are made absolute and which names count as existing files. Each test works in a
 * temporary folder of its own; InFolder makes it the current one where relative paths need a known
 * base.
 */
#include "app/mainwindow/FilePaths.h"

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>

#include "tests/support/TempDir.h"

namespace larderix {
namespace {

// Runs in Folder for as long as it lives.
class InFolder {
public:
  explicit InFolder(const std::string& Folder) : FOld(std::filesystem::current_path()) {
    // FOld already holds the former folder here, as initializers run before the body.
    std::filesystem::current_path(Folder);
  }
  ~InFolder() { std::filesystem::current_path(FOld); }

private:
  std::filesystem::path FOld;
};

TEST(FilePathsTest, PathsBecomeAbsolute) {
  qdb::test::TempDir folder;
  // Declared after the temporary folder and so destroyed before it: the process has left the
  // folder when that goes.
  InFolder in(folder.Path());
  const std::string here = std::filesystem::current_path().string();
  struct Case {
    std::string Path;
    std::string Expected;
  };
  // "." and doubled or final slashes go, but ".." stays: the name before it may be a symlink.
  const Case cases[] = {
      {"book.lrx", here + "/book.lrx"},
      {"./sub/./book.lrx", here + "/sub/book.lrx"},
      {"../book.lrx", here + "/../book.lrx"},
      {"/a//b/./c.lrx", "/a/b/c.lrx"},
      {"/a/b/", "/a/b"},
      {"/книги/Суп & каша.lrx", "/книги/Суп & каша.lrx"},
      {"/", "/"},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(AbsoluteFilePath(c.Path), c.Expected) << c.Path;
}

TEST(FilePathsTest, OnlyARegularFileExists) {
  qdb::test::TempDir folder;
  std::ofstream(folder.File("book.lrx")) << "x";
  std::filesystem::create_directory(folder.File("folder.lrx"));
  // Links are followed: this one leads to a file and counts, the dangling one does not.
  std::filesystem::create_symlink("book.lrx", folder.File("link.lrx"));
  std::filesystem::create_symlink("missing.lrx", folder.File("dangling.lrx"));
  struct Case {
    std::string Name;
    bool Exists;
  };
  const Case cases[] = {{"book.lrx", true},      {"link.lrx", true},     {"folder.lrx", false},
                        {"dangling.lrx", false}, {"missing.lrx", false}, {"", false}};
  for (const Case& c : cases) EXPECT_EQ(IsExistingFile(folder.File(c.Name)), c.Exists) << c.Name;
}

}  // namespace
}  // namespace larderix
