/*
 * Renames, compares and copies whole files by path, and reports a failure as a TSysResult carrying
 * errno. A copy runs in stages: create the target, move the bytes, flush, close, then sync the
 * folder. An error after the target was created removes it again.
 */
#include "platform/os/FileOperations.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <filesystem>
#include <vector>

#include "platform/os/FileHandle.h"
#include "platform/os/FileSystemCalls.h"
#include "platform/os/FolderSync.h"

namespace plat {
namespace {

// Copies every byte of From into To, from offset 0.
TSysResult CopyContent(TFileHandle& From, TFileHandle& To) {
  constexpr std::int64_t kChunk = 1 << 20;
  std::vector<std::uint8_t> buffer(kChunk);
  // A read shorter than the chunk is taken as the end of the file. 2.5 MiB takes reads of 1, 1 and
  // 0.5 MiB; exactly 2 MiB takes a third read of 0 bytes, which writes nothing.
  for (std::int64_t offset = 0;; offset += kChunk) {
    std::int64_t read = 0;
    TSysResult result = From.ReadAt(buffer.data(), kChunk, offset, read);
    if (!result.Ok()) return result;
    std::int64_t written = 0;
    if (read > 0) result = To.WriteAt(buffer.data(), read, offset, written);
    if (!result.Ok() || read < kChunk) return result;
  }
}

TSysResult CopyIntoNewFile(const std::string& Source, const std::string& Target) {
  TFileHandle from;
  TSysResult result = from.Open(Source, TFileAccess::Read, TFileCreation::OpenExisting);
  if (!result.Ok()) return result;
  struct stat sourceStat {};
  if (FileSystemCalls().FStat(from.Descriptor(), &sourceStat) != 0) return TSysResult(errno);
  // O_EXCL makes the call fail on an existing Target, and the return below then comes before any
  // Unlink, so that file is left alone. The mask drops the file type bits from st_mode.
  const int descriptor =
      FileSystemCalls().Open(Target.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, sourceStat.st_mode & 07777);
  if (descriptor < 0) return TSysResult(errno);
  TFileHandle to(descriptor);
  result = CopyContent(from, to);
  if (result.Ok()) result = to.Flush();
  // Closed before the Unlink and checked too, but an earlier error takes precedence over the one
  // from closing.
  const TSysResult closed = to.Close();
  if (result.Ok()) result = closed;
  if (!result.Ok()) (void)FileSystemCalls().Unlink(Target.c_str());
  return result;
}

}  // namespace

TSysResult RenameNoReplace(const std::string& OldPath, const std::string& NewPath) {
  TFileSystemCalls& calls = FileSystemCalls();
  if (calls.RenameNoReplace(OldPath.c_str(), NewPath.c_str()) == 0) return {};
  // Only a refused flag leads to the hard link; EEXIST and other errors go back to the caller.
  if (errno != EINVAL && errno != ENOSYS) return TSysResult(errno);
  if (calls.Link(OldPath.c_str(), NewPath.c_str()) != 0) return TSysResult(errno);
  if (calls.Unlink(OldPath.c_str()) != 0) {
    // Saved first, because the Unlink that takes the new name back may overwrite errno.
    const TSysResult failed(errno);
    (void)calls.Unlink(NewPath.c_str());
    return failed;
  }
  return {};
}

TSysResult SameFile(const std::string& First, const std::string& Second, bool& Same) {
  Same = false;
  struct stat first {}, second {};
  TFileSystemCalls& calls = FileSystemCalls();
  // The second Stat is skipped when the first fails, so errno belongs to the call that failed.
  if (calls.Stat(First.c_str(), &first) != 0 || calls.Stat(Second.c_str(), &second) != 0)
    return errno == ENOENT || errno == ENOTDIR ? TSysResult() : TSysResult(errno);
  Same = first.st_dev == second.st_dev && first.st_ino == second.st_ino;
  return {};
}

TSysResult FreeBytesInFolderOf(const std::string& FileName, std::int64_t& FreeBytes) {
  FreeBytes = 0;
  const std::string folder = std::filesystem::path(FileName).parent_path().string();
  struct statvfs space {};
  if (FileSystemCalls().StatVfs(folder.empty() ? "." : folder.c_str(), &space) != 0) return TSysResult(errno);
  // Widened before multiplying: 1000 free blocks of 4096 bytes give 4096000.
  FreeBytes = std::int64_t(space.f_bavail) * std::int64_t(space.f_frsize);
  return {};
}

TSysResult CopyFileBytes(const std::string& Source, const std::string& Target) {
  TSysResult result = CopyIntoNewFile(Source, Target);
  if (!result.Ok()) return result;
  result = SyncFolderOf(Target);
  if (!result.Ok()) (void)FileSystemCalls().Unlink(Target.c_str());
  return result;
}

}  // namespace plat
