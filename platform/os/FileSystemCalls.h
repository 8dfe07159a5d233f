#pragma once
// TFileSystemCalls: the system calls under every file of the process, behind one
// replaceable table. The file layer makes each call through FileSystemCalls(), so a
// test can put in a table of its own that shortens a transfer, fails a call with
// ENOSPC or EIO, or counts calls, and everything above the file layer meets that
// fault as it would meet the real one.
//
// Each operation behaves as the system call of the same name: it returns -1 and sets
// errno on failure.

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/types.h>
#include <sys/uio.h>

#include <cstddef>

namespace plat {

class TFileSystemCalls {
public:
  virtual ~TFileSystemCalls() = default;

  virtual int Open(const char* Path, int Flags, mode_t Mode);
  virtual int Close(int Descriptor);
  virtual ssize_t PRead(int Descriptor, void* Buffer, size_t Count, off_t Offset);
  virtual ssize_t PWrite(int Descriptor, const void* Buffer, size_t Count, off_t Offset);
  // pwritev: the buffers one after the other from Offset, in one call.
  virtual ssize_t PWriteV(int Descriptor, const struct iovec* Buffers, int Count, off_t Offset);
  virtual int FStat(int Descriptor, struct stat* Stat);
  virtual int FTruncate(int Descriptor, off_t Length);
  virtual int FDataSync(int Descriptor);
  virtual int FSync(int Descriptor);
  // sync_file_range over the whole file with SYNC_FILE_RANGE_WRITE: starts writing the
  // file's changed pages to the disk and returns without waiting for them. It makes
  // nothing durable: a sync must still follow.
  virtual int StartWriteBack(int Descriptor);
  virtual int MkOsTemp(char* Template, int Flags);
  virtual int Unlink(const char* Path);
  virtual int Rename(const char* OldPath, const char* NewPath);
  // renameat2 with RENAME_NOREPLACE: EEXIST when NewPath exists; EINVAL or ENOSYS
  // where the file system or kernel refuses the flag.
  virtual int RenameNoReplace(const char* OldPath, const char* NewPath);
  virtual int Link(const char* OldPath, const char* NewPath);
  virtual int Stat(const char* Path, struct stat* Stat);
  virtual int StatVfs(const char* Path, struct statvfs* Stat);
  // fcntl with a lock command (F_OFD_SETLK, F_OFD_GETLK, ...) and its lock record.
  virtual int FcntlLock(int Descriptor, int Command, struct flock* Lock);

protected:
  // A vectored write made as the PWrite of each buffer in turn (an empty one is passed
  // over), for a table that counts, logs or fails writes: each buffer meets it as the
  // write it stands for. A short write ends the call with what was moved; a failed one
  // fails the call.
  ssize_t PWriteVByPieces(int Descriptor, const struct iovec* Buffers, int Count, off_t Offset);
};

// The table in use: the system's own unless a test replaced it.
TFileSystemCalls& FileSystemCalls();

// Puts Calls in place for every later file operation of the process (nullptr puts
// the system's own back) and returns the table it replaced, once no TBackgroundCalls
// is held.
TFileSystemCalls* SetFileSystemCalls(TFileSystemCalls* Calls);
// The same, with the table it replaces stored in Previous before Calls is in place, for
// a table that passes calls on: a background thread may call it at once.
void SetFileSystemCalls(TFileSystemCalls* Calls, TFileSystemCalls*& Previous);

}  // namespace plat
