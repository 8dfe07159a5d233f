#include "engine/foundation/streams/QDBStream.h"

#include <algorithm>
#include <memory>

#include "engine/foundation/memory/QDBException.h"
#include "engine/foundation/streams/QDBExactTransfer.h"
#include "engine/foundation/streams/QDBFileStream.h"
#include "platform/os/FileStream.h"

namespace qdb {

namespace {

// The buffer of a copy of Count bytes in chunks of at most BlockSize: no larger than
// the copy, and not cleared, since every chunk is read into it before it is written
// out. A copy of a small value takes a small block, which the heap serves from its
// free memory instead of growing and shrinking by a whole block size each time.
std::unique_ptr<std::uint8_t[]> CopyBuffer(std::int32_t BlockSize, std::int64_t Count) {
  return std::make_unique_for_overwrite<std::uint8_t[]>(
      static_cast<std::size_t>(std::clamp<std::int64_t>(Count, 1, BlockSize)));
}

// Puts a stream back at a remembered position when the copy ends, also when it fails.
class TPositionKeeper {
public:
  explicit TPositionKeeper(plat::TStream& Stream) : FStream(Stream), FPosition(Stream.Position()) {}
  ~TPositionKeeper() { FStream.SetPosition(FPosition); }
  TPositionKeeper(const TPositionKeeper&) = delete;
  TPositionKeeper& operator=(const TPositionKeeper&) = delete;

private:
  plat::TStream& FStream;
  std::int64_t FPosition;
};

}  // namespace

void TQDBStream::CheckBlockSize(std::int32_t ErrorCode) const {
  if (FBlockSize < 1) throw EQDBException(ErrorCode, "Stream block size = 0 is not allowed");
}

std::int64_t TQDBStream::SeekTarget(std::int64_t Position, std::int64_t Size, std::int64_t Offset,
                                   plat::TSeekOrigin Origin) {
  const std::int64_t base = Origin == plat::TSeekOrigin::soBeginning ? 0
                            : Origin == plat::TSeekOrigin::soCurrent ? Position
                                                                     : Size;
  std::int64_t target;
  return __builtin_add_overflow(base, Offset, &target) ? Position : target;
}

void TQDBStream::DoProgress(double PercentDone) {
  if (OnProgress) OnProgress(*this, PercentDone);
}

void TQDBStream::SaveToStream(TQDBStream& Stream) {
  CheckBlockSize(10418);
  {
    TPositionKeeper keepOwn(*this), keepDest(Stream);
    SetPosition(0);
    DoProgress(0);
    const std::int64_t size = Size();
    const auto buffer = CopyBuffer(FBlockSize, size);
    for (std::int64_t done = 0; done < size;) {
      const auto chunk = static_cast<std::int32_t>(std::min<std::int64_t>(FBlockSize, size - done));
      ReadStreamExact(buffer.get(), chunk, *this, 10146);
      WriteStreamExact(buffer.get(), chunk, Stream, 10147);
      done += chunk;
      DoProgress(static_cast<double>(done) / size * 100);
    }
  }
  DoProgress(100);
}

void TQDBStream::LoadFromStream(TQDBStream& Stream) { LoadFromStreamWithPosition(Stream, 0, Stream.Size()); }

void TQDBStream::LoadFromStreamWithPosition(TQDBStream& Stream, std::int64_t FromPosition, std::int64_t StreamSize) {
  CheckBlockSize(10419);
  {
    TPositionKeeper keepOwn(*this), keepSource(Stream);
    SeekStreamExact(Stream, FromPosition, 10148);
    SetSize(0);
    SetPosition(0);
    DoProgress(0);
    const auto buffer = CopyBuffer(FBlockSize, StreamSize);
    const std::int64_t end = FromPosition + StreamSize;
    for (std::int64_t position = Stream.Position(); position < end; position = Stream.Position()) {
      const auto chunk = static_cast<std::int32_t>(std::min<std::int64_t>(FBlockSize, end - position));
      ReadStreamExact(buffer.get(), chunk, Stream, 10148);
      WriteStreamExact(buffer.get(), chunk, *this, 10149);
      DoProgress(static_cast<double>(Stream.Position()) / Stream.Size() * 100);
    }
  }
  DoProgress(100);
}

void TQDBStream::LoadFromFile(const std::string& FileName) {
  TQDBFileStream file(FileName, plat::fmOpenRead | plat::fmShareDenyWrite);
  LoadFromStream(file);
}

void TQDBStream::SaveToFile(const std::string& FileName) {
  TQDBFileStream file(FileName, plat::fmCreate);
  SaveToStream(file);
}

}  // namespace qdb
