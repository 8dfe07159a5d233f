#pragma once
// TFileHandle: owns one open file descriptor. Reads and writes are positioned
// (pread/pwrite) and repeat until every byte has moved, because a short transfer is
// not success; each operation reports the system's error code with its text.
//
// The handle is the one place that holds a descriptor, so the byte locks and share
// modes of the database file belong here too when they come; closing releases them.

#include <cstdint>
#include <string>

#include "platform/os/SysResult.h"

namespace plat {

enum class TFileAccess { Read, Write, ReadWrite };

enum class TFileCreation {
  OpenExisting,  // the file must exist
  CreateAlways,  // a new file, or an existing one emptied
};

class TFileHandle {
public:
  TFileHandle() = default;
  // Takes over an open descriptor.
  explicit TFileHandle(int Descriptor) : FDescriptor(Descriptor) {}
  TFileHandle(TFileHandle&& Other) noexcept;
  TFileHandle& operator=(TFileHandle&& Other) noexcept;
  TFileHandle(const TFileHandle&) = delete;
  TFileHandle& operator=(const TFileHandle&) = delete;
  // Closes the descriptor; a failure to close can only be seen through Close().
  ~TFileHandle();

  // Opens FileName (the system's path bytes), closing the descriptor held before. A
  // folder is refused with EISDIR.
  TSysResult Open(const std::string& FileName, TFileAccess Access, TFileCreation Creation);
  // Closes the descriptor; the handle is closed afterwards also when the system
  // reports a failure (the descriptor is gone either way).
  TSysResult Close();

  bool IsOpen() const { return FDescriptor >= 0; }
  // The descriptor, or -1 when closed.
  int Descriptor() const { return FDescriptor; }

  // Reads Count bytes at Offset. Done receives the bytes read: fewer than Count only
  // at the end of the file or when the result is a failure.
  TSysResult ReadAt(void* Buffer, std::int64_t Count, std::int64_t Offset, std::int64_t& Done);
  // Writes Count bytes at Offset; Done receives the bytes written, fewer than Count
  // only on failure. Writing past the end leaves zeros in the gap.
  TSysResult WriteAt(const void* Buffer, std::int64_t Count, std::int64_t Offset, std::int64_t& Done);

  TSysResult GetSize(std::int64_t& Size);
  // Cuts or extends the file to Size bytes; extension reads as zeros.
  TSysResult SetSize(std::int64_t Size);
  // Brings the file's data to the disk (fdatasync).
  TSysResult Flush();

private:
  int FDescriptor = -1;
};

}  // namespace plat
