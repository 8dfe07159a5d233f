#include "platform/os/ReplaceFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>

#include "platform/os/FileHandle.h"
#include "platform/os/FileSystemCalls.h"
#include "platform/os/FolderSync.h"

namespace plat {
namespace {

// Opens FileName as a new file for writing; it must not exist.
TSysResult CreateExclusive(const std::string& FileName, TFileHandle& Handle) {
  int descriptor = FileSystemCalls().Open(FileName.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (descriptor < 0) return TSysResult(errno);
  Handle = TFileHandle(descriptor);
  return {};
}

// Writes Bytes into a new file and brings them to the disk; removes the file on failure.
// Mode, when given, is the permission bits the new file takes (those of the file it
// replaces, which the umask may have narrowed when the new one was made).
TSysResult WriteAndSync(const std::string& FileName, std::span<const std::uint8_t> Bytes, const mode_t* Mode) {
  TFileHandle handle;
  TSysResult result = CreateExclusive(FileName, handle);
  if (!result.Ok()) return result;
  std::int64_t done = 0;
  result = handle.WriteAt(Bytes.data(), std::int64_t(Bytes.size()), 0, done);
  if (result.Ok() && Mode && fchmod(handle.Descriptor(), *Mode) != 0) result = TSysResult(errno);
  if (result.Ok()) result = handle.Flush();
  TSysResult closed = handle.Close();
  if (result.Ok()) result = closed;
  if (!result.Ok()) (void)FileSystemCalls().Unlink(FileName.c_str());
  return result;
}

// A name beside FileName that no other writer of this process picks.
std::string BesideName(const std::string& FileName, int Attempt) {
  static std::atomic<unsigned> counter{0};
  return FileName + ".~" + std::to_string(::getpid()) + "-" + std::to_string(counter++) + "-" +
         std::to_string(Attempt);
}

}  // namespace

TSysResult ReplaceFile(const std::string& FileName, std::span<const std::uint8_t> Bytes) {
  struct stat oldFile {};
  const bool hadOldFile = FileSystemCalls().Stat(FileName.c_str(), &oldFile) == 0;
  const mode_t oldMode = oldFile.st_mode & 07777;
  std::string beside;
  TSysResult result;
  // A name left by a process that was killed is skipped, never overwritten.
  for (int attempt = 0; attempt < 100; ++attempt) {
    beside = BesideName(FileName, attempt);
    result = WriteAndSync(beside, Bytes, hadOldFile ? &oldMode : nullptr);
    if (result.ErrorCode() != EEXIST) break;
  }
  if (!result.Ok()) return result;
  if (FileSystemCalls().Rename(beside.c_str(), FileName.c_str()) != 0) {
    result = TSysResult(errno);
    (void)FileSystemCalls().Unlink(beside.c_str());
    return result;
  }
  return SyncFolderOf(FileName);
}

TSysResult ReplaceFile(const std::string& WrittenFile, const std::string& Target) {
  TFileSystemCalls& calls = FileSystemCalls();
  const int descriptor = calls.Open(WrittenFile.c_str(), O_RDONLY | O_CLOEXEC, 0);
  if (descriptor < 0) return TSysResult(errno);
  TFileHandle written(descriptor);
  int synced;
  do synced = calls.FSync(descriptor);
  while (synced != 0 && errno == EINTR);
  TSysResult result(synced == 0 ? 0 : errno);
  const TSysResult closed = written.Close();
  if (result.Ok()) result = closed;
  if (!result.Ok()) return result;
  if (calls.Rename(WrittenFile.c_str(), Target.c_str()) != 0) return TSysResult(errno);
  return SyncFolderOf(Target);
}

TSysResult WriteNewFile(const std::string& FileName, std::span<const std::uint8_t> Bytes) {
  TSysResult result = WriteAndSync(FileName, Bytes, nullptr);
  if (!result.Ok()) return result;
  return SyncFolderOf(FileName);
}

}  // namespace plat
