/*
 * Replaces a file by way of a randomly named sibling, and reads a whole file into a string.
 * ReplaceFileContents creates the sibling, fills and syncs it, and only then renames it over the
 * target, so the target's name never leads to half-written contents. Each step runs only if the
 * one before it succeeded.
 */
#include "app/settings/FileReplacement.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>

#include "platform/os/FileHandle.h"
#include "platform/os/FileSystemCalls.h"
#include "platform/os/FolderSync.h"
#include "platform/os/Random.h"

namespace larderix {

namespace {

constexpr int kNameAttempts = 100;

std::string RandomSuffix() {
  static constexpr char Letters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
  std::string suffix;
  // sizeof counts the terminating zero, hence the minus 1, which leaves the 36 letters and digits.
  for (int i = 0; i < 8; ++i) suffix += Letters[plat::Random(sizeof(Letters) - 1)];
  return suffix;
}

// Creates a file that did not exist beside FileName, named after it.
plat::TSysResult CreateSiblingFile(const std::string& FileName, mode_t Mode, plat::TFileHandle& Handle,
                                   std::string& SiblingName) {
  for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
    SiblingName = FileName + ".new-" + RandomSuffix();
    // O_EXCL makes a taken name fail with EEXIST instead of opening that file; only this error
    // leads to another attempt with a new suffix.
    const int descriptor = plat::FileSystemCalls().Open(SiblingName.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, Mode);
    if (descriptor >= 0) {
      Handle = plat::TFileHandle(descriptor);
      return {};
    }
    if (errno != EEXIST) return plat::TSysResult(errno);
  }
  return plat::TSysResult(EEXIST);
}

plat::TSysResult WriteAndSync(plat::TFileHandle& Handle, std::string_view Bytes, const struct stat* OldFile) {
  std::int64_t done = 0;
  plat::TSysResult result = Handle.WriteAt(Bytes.data(), static_cast<std::int64_t>(Bytes.size()), 0, done);
  // The mode as it was, which the umask may have narrowed when the file was made.
  if (result.Ok() && OldFile && fchmod(Handle.Descriptor(), OldFile->st_mode & 07777) != 0) result = plat::TSysResult(errno);
  if (result.Ok()) result = Handle.Flush();
  // The handle is closed after a failure too, and the earlier error is the one returned; an error
  // from closing counts only when all before it went well.
  const plat::TSysResult closed = Handle.Close();
  return result.Ok() ? closed : result;
}

}  // namespace

plat::TSysResult ReplaceFileContents(const std::string& FileName, std::string_view Bytes) {
  struct stat oldFile {};
  const bool hadOldFile = stat(FileName.c_str(), &oldFile) == 0;
  plat::TFileHandle handle;
  std::string siblingName;
  plat::TSysResult result = CreateSiblingFile(FileName, 0666, handle, siblingName);
  if (!result.Ok()) return result;
  result = WriteAndSync(handle, Bytes, hadOldFile ? &oldFile : nullptr);
  // Both names are in one folder, so the rename stays within it and swaps the file in a single
  // step.
  if (result.Ok() && plat::FileSystemCalls().Rename(siblingName.c_str(), FileName.c_str()) != 0)
    result = plat::TSysResult(errno);
  if (!result.Ok()) {
    (void)plat::FileSystemCalls().Unlink(siblingName.c_str());
    return result;
  }
  // The new contents are already in place here, so an error from this sync does not mean that the
  // old file is still there.
  return plat::SyncFolderOf(FileName);
}

std::string ReadWholeFile(const std::string& FileName) {
  plat::TFileHandle handle;
  std::int64_t size = 0;
  if (!handle.Open(FileName, plat::TFileAccess::Read, plat::TFileCreation::OpenExisting).Ok() || !handle.GetSize(size).Ok())
    return {};
  std::string bytes(static_cast<size_t>(size), '\0');
  std::int64_t done = 0;
  (void)handle.ReadAt(bytes.data(), size, 0, done);
  bytes.resize(static_cast<size_t>(done));
  return bytes;
}

}  // namespace larderix
