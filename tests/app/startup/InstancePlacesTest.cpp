/*
 * Checks which socket and lock paths CurrentUserInstancePlaces derives from the environment, and
 * when it gives none. The first test sets an absolute XDG_RUNTIME_DIR; the second leaves it unset
 * or relative, so the choice falls on a folder named after the user id under TMPDIR. Real folders,
 * links and files prepare what the call finds there.
 */
#include "app/startup/InstancePlaces.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <gtest/gtest.h>

#include "tests/app/settings/ScopedEnv.h"
#include "tests/support/TempDir.h"

namespace larderix {
namespace {

using test::ScopedEnv;

TEST(InstancePlacesTest, TheRuntimeFolderHoldsSocketAndLock) {
  ScopedEnv runtime("XDG_RUNTIME_DIR", "/run/user/1234");
  const std::optional<TInstancePlaces> places = CurrentUserInstancePlaces();
  ASSERT_TRUE(places);
  EXPECT_EQ(places->SocketPath, "/run/user/1234/larderix.socket");
  EXPECT_EQ(places->LockPath, "/run/user/1234/larderix.lock");
}

TEST(InstancePlacesTest, WithoutARuntimeFolderAPrivateFolderOfTheTemporaryFolderServes) {
  qdb::test::TempDir temporary;
  ScopedEnv tmp("TMPDIR", temporary.Path().c_str());
  const std::string folder = temporary.File("larderix-" + std::to_string(getuid()));
  struct Case {
    const char* Name;
    const char* RuntimeFolder;
    std::function<void()> Prepare;
    bool Usable;
  };
  // chmod follows mkdir because the umask can narrow the mode mkdir is given, and the case needs
  // exactly 0755. The link leads to an existing 0700 folder, so what must be refused is the link,
  // not its target's mode.
  const Case cases[] = {
      {"made", nullptr, [] {}, true},
      {"relative runtime folder ignored", "run/user", [] {}, true},
      {"already there", nullptr, [&] { mkdir(folder.c_str(), 0700); }, true},
      {"open to others", nullptr, [&] { mkdir(folder.c_str(), 0755); chmod(folder.c_str(), 0755); }, false},
      {"a link", nullptr, [&] { mkdir(temporary.File("elsewhere").c_str(), 0700); symlink("elsewhere", folder.c_str()); }, false},
      {"a file", nullptr, [&] { close(creat(folder.c_str(), 0600)); }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    // This removes a link itself and not its target, so a case starts without the folder whatever
    // the previous one left.
    std::filesystem::remove_all(folder);
    ScopedEnv runtime("XDG_RUNTIME_DIR", c.RuntimeFolder);
    c.Prepare();
    const std::optional<TInstancePlaces> places = CurrentUserInstancePlaces();
    EXPECT_EQ(places.has_value(), c.Usable);
    if (!places) continue;
    EXPECT_EQ(places->SocketPath, folder + "/larderix.socket");
    struct stat info {};
    ASSERT_EQ(lstat(folder.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);
  }
}

}  // namespace
}  // namespace larderix
