/*
 * Keeps a stream's content in one memory manager block, with the content length held apart from
 * the block's allocated size. Write and SetSize check the size limit, let Resize make room and
 * then clear the bytes that no caller supplied. Shrinking keeps the block unless the size falls to
 * 0 or less, so later growth often needs no reallocation.
 */
#include "engine/foundation/streams/QDBMemoryStream.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "engine/foundation/memory/QDBException.h"
#include "engine/foundation/memory/QDBMemoryManager.h"

namespace qdb {

TQDBMemoryStream::TQDBMemoryStream(void* Buffer, std::int32_t DefaultAllocatedSize) {
  if (Buffer) {
    FBuffer = static_cast<std::uint8_t*>(Buffer);
    FBufferSize = FAllocatedBufferSize = MemoryManager.GetMemoryBufferSize(Buffer);
  } else if (DefaultAllocatedSize > 0) {
    FBuffer = static_cast<std::uint8_t*>(MemoryManager.GetMem(DefaultAllocatedSize));
    FAllocatedBufferSize = DefaultAllocatedSize;
  }
}

TQDBMemoryStream::~TQDBMemoryStream() {
  try {
    FreeBuffer();
  } catch (const EQDBException&) {
    // The block is released either way; a damage found on the way cannot be reported
    // from a destructor.
  }
}

void* TQDBMemoryStream::DetachBuffer() {
  FBufferSize = FAllocatedBufferSize = FPosition = 0;
  return std::exchange(FBuffer, nullptr);
}

void TQDBMemoryStream::FreeBuffer() {
  // The sizes are cleared first, so they already read 0 if releasing a damaged block raises.
  FBufferSize = FAllocatedBufferSize = 0;
  if (FBuffer) MemoryManager.FreeAndNillMem(FBuffer);
}

std::int32_t TQDBMemoryStream::Read(void* Buffer, std::int32_t Count) {
  if (Count < 1 || FPosition < 0 || FPosition >= FBufferSize) return 0;
  const auto n = static_cast<std::int32_t>(std::min<std::int64_t>(Count, FBufferSize - FPosition));
  std::memcpy(Buffer, FBuffer + FPosition, n);
  FPosition += n;
  return n;
}

std::int32_t TQDBMemoryStream::Write(const void* Buffer, std::int32_t Count) {
  if (Count < 1 || FPosition < 0) return 0;
  const std::int64_t end = FPosition + Count;
  if (end > kMaxSize) return 0;
  if (end > FBufferSize) {
    const std::int64_t oldSize = FBufferSize;
    Resize(end);
    // Resize does not clear what it adds. With 10 bytes of content and a 4-byte write at position
    // 15, bytes 10 to 14 are zeroed here and 15 to 18 are copied below.
    if (FPosition > oldSize) std::memset(FBuffer + oldSize, 0, FPosition - oldSize);
  }
  std::memcpy(FBuffer + FPosition, Buffer, Count);
  FPosition = end;
  return Count;
}

std::int64_t TQDBMemoryStream::Seek(std::int64_t Offset, plat::TSeekOrigin Origin) {
  FPosition = SeekTarget(FPosition, FBufferSize, Offset, Origin);
  return FPosition;
}

void TQDBMemoryStream::SetSize(std::int64_t NewSize) {
  if (NewSize > kMaxSize) throw plat::EStreamError("Out of memory while expanding memory stream");
  if (NewSize <= 0) {
    FreeBuffer();
  } else {
    const std::int64_t oldSize = FBufferSize;
    Resize(NewSize);
    // Needed even when the block did not grow: after a shrink it still holds the old bytes, which
    // would otherwise reappear as content.
    if (NewSize > oldSize) std::memset(FBuffer + oldSize, 0, NewSize - oldSize);
  }
  FPosition = std::min(FPosition, FBufferSize);
}

void TQDBMemoryStream::Resize(std::int64_t NewSize) {
  if (!FBuffer) {
    FBuffer = static_cast<std::uint8_t*>(MemoryManager.GetMem(NewSize));
    FAllocatedBufferSize = NewSize;
  } else if (NewSize > FAllocatedBufferSize) {
    // The first allocation is exact, later ones double: a 100-byte block asked for 150 becomes
    // 300. Both callers keep NewSize within kMaxSize, so the cap never cuts below what is needed.
    const std::int64_t allocation = std::min(NewSize * 2, kMaxSize);
    try {
      MemoryManager.ReallocMem(FBuffer, allocation, false);
    } catch (const EQDBException&) {
      // A block found damaged is gone; the stream is then empty rather than pointing
      // at nothing.
      if (!FBuffer) FBufferSize = FAllocatedBufferSize = 0;
      throw;
    }
    FAllocatedBufferSize = allocation;
  }
  FBufferSize = NewSize;
}

}  // namespace qdb
