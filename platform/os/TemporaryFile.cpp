/*
 * Picks the temporary folder from the environment, has a file made there and unlinks it, handing
 * out only the open handle.
 */
#include "platform/os/TemporaryFile.h"

#include <fcntl.h>

#include <cerrno>
#include <cstdlib>

#include "platform/os/FileSystemCalls.h"

namespace plat {

std::string TemporaryFolder() {
  const char* tmpdir = std::getenv("TMPDIR");
  std::string folder = tmpdir && *tmpdir ? tmpdir : "/tmp";
  while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  return folder;
}

TSysResult CreateTemporaryFile(TTemporaryFile& File) {
  TFileSystemCalls& calls = FileSystemCalls();
  File.Handle = TFileHandle();
  File.FileName = TemporaryFolder() + "/QDBXXXXXX";
  const std::string pattern = File.FileName;
  TFileHandle handle(calls.MkOsTemp(File.FileName.data(), O_CLOEXEC));
  if (!handle.IsOpen()) {
    // errno is saved first because the string assignment may change it; the call may also have
    // altered the template, so the pattern is put back.
    const int error = errno;
    File.FileName = pattern;
    return TSysResult(error);
  }
  if (calls.Unlink(File.FileName.c_str()) != 0) return TSysResult(errno);
  File.Handle = std::move(handle);
  return {};
}

}  // namespace plat
