#pragma once
// TQDBMemoryStream: a stream over one growable block of the engine memory manager.
//
// The position may be set anywhere, also before the start or past the end; Read and
// Write then move nothing where there is nothing to move (before the start, or an end
// beyond the largest size). Writing past the end grows the block and zeroes the gap,
// so no stale or uninitialised byte can reach a stored value. A memory stream holds
// less than 2 GB.

#include <cstdint>

#include "engine/foundation/streams/QDBStream.h"

namespace qdb {

class TQDBMemoryStream : public TQDBStream {
public:
  // The largest size a memory stream takes.
  static constexpr std::int64_t kMaxSize = 0x7FFFFFFF;

  // With a Buffer (a block of the engine memory manager) the stream takes the block
  // over and its content is the whole block; otherwise, with a DefaultAllocatedSize,
  // it allocates that many bytes and starts empty.
  explicit TQDBMemoryStream(void* Buffer = nullptr, std::int32_t DefaultAllocatedSize = 0);
  ~TQDBMemoryStream() override;
  TQDBMemoryStream(const TQDBMemoryStream&) = delete;
  TQDBMemoryStream& operator=(const TQDBMemoryStream&) = delete;

  std::int32_t Read(void* Buffer, std::int32_t Count) override;
  std::int32_t Write(const void* Buffer, std::int32_t Count) override;
  std::int64_t Seek(std::int64_t Offset, plat::TSeekOrigin Origin) override;
  // Bytes added at the end are zero. A size of 0 or less frees the block; a size
  // beyond kMaxSize raises EStreamError "Out of memory while expanding memory stream".
  void SetSize(std::int64_t NewSize) override;

  std::uint8_t* Buffer() const { return FBuffer; }
  std::int64_t BufferSize() const { return FBufferSize; }
  std::int64_t AllocatedBufferSize() const { return FAllocatedBufferSize; }
  // Hands the block (nil when there is none) to the caller, who releases it through
  // the memory manager; the stream is then empty.
  void* DetachBuffer();

private:
  // Makes the content NewSize bytes long (NewSize > 0), reallocating to twice that
  // when the block is too small. The bytes it adds are not cleared.
  void Resize(std::int64_t NewSize);
  void FreeBuffer();

  std::uint8_t* FBuffer = nullptr;
  std::int64_t FBufferSize = 0;
  std::int64_t FAllocatedBufferSize = 0;
  std::int64_t FPosition = 0;
};

}  // namespace qdb
