// Every process of the application's test program, children included, runs on the
// offscreen platform (unless it takes screenshots) with HOME, XDG_CONFIG_HOME, XDG_DATA_HOME and XDG_RUNTIME_DIR in
// a temporary folder, so no test reads or writes the real user's settings, file
// associations or running instance. The folder is made before main() and
// before anything asks Qt for a path. A child that a test starts inherits its
// parent's folder, which the parent removes: a child that is killed leaves nothing.

#include <stdlib.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>

namespace {

class TestHome {
public:
  TestHome() {
    if (getenv(kOwnerVariable)) return;
    std::string pattern = (std::filesystem::temp_directory_path() / "larderix-home-XXXXXX").string();
    if (!mkdtemp(pattern.data())) abort();
    FPath = pattern;
    setenv("HOME", FPath.c_str(), 1);
    setenv("XDG_CONFIG_HOME", (FPath + "/.config").c_str(), 1);
    setenv("XDG_DATA_HOME", (FPath + "/.local/share").c_str(), 1);
    const std::string runtime = FPath + "/runtime";
    if (mkdir(runtime.c_str(), 0700) != 0) abort();
    setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
    // Screenshots for a person to look at are taken on the display the caller chose.
    if (!getenv("LARDERIX_SCREENSHOTS")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    setenv(kOwnerVariable, FPath.c_str(), 1);
  }
  ~TestHome() {
    if (FPath.empty()) return;
    std::error_code ignored;
    std::filesystem::remove_all(FPath, ignored);
  }
  TestHome(const TestHome&) = delete;
  TestHome& operator=(const TestHome&) = delete;

private:
  // Set in the process that made the folder, and so in its children.
  static constexpr const char* kOwnerVariable = "LARDERIX_TEST_HOME";

  std::string FPath;
};

const TestHome kTestHome;

}  // namespace
