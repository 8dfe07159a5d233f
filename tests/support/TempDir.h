#pragma once
// TempDir: a fresh, empty folder for one test, removed with everything in it when the
// object goes. It can also stand in as the process's temporary folder (TMPDIR) for
// as long as it lives.

#include <stdlib.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace qdb::test {

class TempDir {
public:
  TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "qdb-test-XXXXXX").string();
    if (!mkdtemp(pattern.data())) throw std::filesystem::filesystem_error("mkdtemp", std::error_code(errno, std::generic_category()));
    FPath = pattern;
  }
  ~TempDir() {
    if (FOldTmpDir) setenv("TMPDIR", FOldTmpDir->c_str(), 1);
    else if (FTmpDirSet) unsetenv("TMPDIR");
    std::error_code ignored;
    std::filesystem::remove_all(FPath, ignored);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::string& Path() const { return FPath; }
  std::string File(const std::string& name) const { return FPath + "/" + name; }

  // The names in the folder, in no particular order.
  std::vector<std::string> Entries() const {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(FPath)) names.push_back(entry.path().filename());
    return names;
  }

  // Makes this folder TMPDIR until the object goes.
  void UseAsTemporaryFolder() {
    if (!FTmpDirSet) {
      if (const char* old = getenv("TMPDIR")) FOldTmpDir = old;
      FTmpDirSet = true;
    }
    setenv("TMPDIR", FPath.c_str(), 1);
  }

private:
  std::string FPath;
  bool FTmpDirSet = false;
  std::optional<std::string> FOldTmpDir;
};

}  // namespace qdb::test
