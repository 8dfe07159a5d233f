// Every process of the application's test program, children included, runs on the
// offscreen platform with HOME and XDG_CONFIG_HOME in a folder of its own, so no test
// reads or writes the real user's settings. The folder is made before main() and
// before anything asks Qt for a path; a child that a test starts gets its own too.

#include <stdlib.h>

#include <filesystem>
#include <string>

namespace {

class TestHome {
public:
  TestHome() {
    std::string pattern = (std::filesystem::temp_directory_path() / "larderix-home-XXXXXX").string();
    if (!mkdtemp(pattern.data())) abort();
    FPath = pattern;
    setenv("HOME", FPath.c_str(), 1);
    setenv("XDG_CONFIG_HOME", (FPath + "/.config").c_str(), 1);
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
  }
  ~TestHome() {
    std::error_code ignored;
    std::filesystem::remove_all(FPath, ignored);
  }
  TestHome(const TestHome&) = delete;
  TestHome& operator=(const TestHome&) = delete;

private:
  std::string FPath;
};

const TestHome kTestHome;

}  // namespace
