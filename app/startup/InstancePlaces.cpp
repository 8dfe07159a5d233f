#include "app/startup/InstancePlaces.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

namespace larderix {

namespace {

std::string TemporaryFolder() {
  const char* tmp = std::getenv("TMPDIR");
  return tmp && tmp[0] == '/' ? tmp : "/tmp";
}

// The folder itself, not a link planted in its place, owned by this user and open to
// no one else: another user could otherwise listen in our place or read the paths.
bool IsPrivateFolder(const std::string& Folder) {
  struct stat info {};
  if (lstat(Folder.c_str(), &info) != 0) return false;
  return S_ISDIR(info.st_mode) && info.st_uid == getuid() && (info.st_mode & 077) == 0;
}

std::optional<std::string> InstanceFolder() {
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  // The base directory rules ignore a relative value.
  if (runtime && runtime[0] == '/') return std::string(runtime);
  const std::string folder = TemporaryFolder() + "/larderix-" + std::to_string(getuid());
  if (mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return std::nullopt;
  if (!IsPrivateFolder(folder)) return std::nullopt;
  return folder;
}

}  // namespace

std::optional<TInstancePlaces> CurrentUserInstancePlaces() {
  const std::optional<std::string> folder = InstanceFolder();
  if (!folder) return std::nullopt;
  return TInstancePlaces{*folder + "/larderix.socket", *folder + "/larderix.lock"};
}

}  // namespace larderix
