/*
 * Opens a file by a mode word, or takes over a temporary file, and moves bytes at a position the
 * stream keeps itself. Transfers pass that position to the handle and advance it by what moved.
 * Only opening and resizing raise exceptions; reads, writes and seeks report through their return
 * values.
 */
#include "platform/os/FileStream.h"

#include <algorithm>
#include <cerrno>

#include "platform/os/OSError.h"
#include "platform/rtl/Format.h"

namespace plat {

namespace {

// fmCreate is several bits, so all of them must be set: 0x0100 alone does not count as create.
bool IsCreate(std::uint16_t Mode) { return (Mode & fmCreate) == fmCreate; }

TSysResult OpenByMode(TFileHandle& Handle, const std::string& FileName, std::uint16_t Mode) {
  if (IsCreate(Mode)) return Handle.Open(FileName, TFileAccess::ReadWrite, TFileCreation::CreateAlways);
  // 0x0022 (read and write, deny write) gives 2 here. An access value above 2 ends as EINVAL,
  // which the constructor raises as EFOpenError.
  switch (Mode & 0x0F) {
    case fmOpenRead: return Handle.Open(FileName, TFileAccess::Read, TFileCreation::OpenExisting);
    case fmOpenWrite: return Handle.Open(FileName, TFileAccess::Write, TFileCreation::OpenExisting);
    case fmOpenReadWrite: return Handle.Open(FileName, TFileAccess::ReadWrite, TFileCreation::OpenExisting);
    default: return TSysResult(EINVAL);
  }
}

}  // namespace

TFileStream::TFileStream(const std::string& FileName, std::uint16_t Mode) : FFileName(FileName) {
  const TSysResult opened = OpenByMode(FHandle, FileName, Mode);
  if (opened.Ok()) return;
  if (IsCreate(Mode)) throw EFCreateError(Format("Cannot create file \"%s\". %s", {FileName, opened.ErrorMessage()}));
  throw EFOpenError(Format("Cannot open file \"%s\". %s", {FileName, opened.ErrorMessage()}));
}

TFileStream::TFileStream(TTemporaryFile File) : FHandle(std::move(File.Handle)), FFileName(std::move(File.FileName)) {}

std::int32_t TFileStream::Read(void* Buffer, std::int32_t Count) {
  std::int64_t done = 0;
  (void)FHandle.ReadAt(Buffer, Count, FPosition, done);  // the count says what moved
  FPosition += done;
  return static_cast<std::int32_t>(done);
}

std::int32_t TFileStream::Write(const void* Buffer, std::int32_t Count) {
  std::int64_t done = 0;
  (void)FHandle.WriteAt(Buffer, Count, FPosition, done);  // the count says what moved
  FPosition += done;
  return static_cast<std::int32_t>(done);
}

std::int64_t TFileStream::Seek(std::int64_t Offset, TSeekOrigin Origin) {
  std::int64_t base = 0;
  if (Origin == TSeekOrigin::soCurrent) base = FPosition;
  if (Origin == TSeekOrigin::soEnd && !FHandle.GetSize(base).Ok()) return -1;
  std::int64_t target;
  // A target past the end is accepted. From position 10, an offset of -20 gives -10 and so -1,
  // with FPosition untouched.
  if (__builtin_add_overflow(base, Offset, &target) || target < 0) return -1;
  FPosition = target;
  return target;
}

void TFileStream::SetSize(std::int64_t NewSize) {
  // Raises before FPosition changes. Cutting to 40 bytes moves a position of 70 to 40 and leaves
  // one of 30.
  CheckOS(FHandle.SetSize(NewSize));
  FPosition = std::min(FPosition, NewSize);
}

}  // namespace plat
