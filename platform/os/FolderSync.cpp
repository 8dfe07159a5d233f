/*
 * Opens the folder that holds a file, syncs it, repeating when a signal interrupts, and closes it
 * again.
 */
#include "platform/os/FolderSync.h"

#include <fcntl.h>

#include <cerrno>
#include <filesystem>

#include "platform/os/FileSystemCalls.h"

namespace plat {

TSysResult SyncFolderOf(const std::string& FileName) {
  const std::string folder = std::filesystem::path(FileName).parent_path().string();
  const char* path = folder.empty() ? "." : folder.c_str();
  TFileSystemCalls& calls = FileSystemCalls();
  const int descriptor = calls.Open(path, O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0);
  if (descriptor < 0) return TSysResult(errno);
  int result;
  do result = calls.FSync(descriptor);
  while (result != 0 && errno == EINTR);
  // Taken before Close, which may change errno and so hide why the sync failed.
  const TSysResult synced(result == 0 ? 0 : errno);
  (void)calls.Close(descriptor);
  return synced;
}

}  // namespace plat
