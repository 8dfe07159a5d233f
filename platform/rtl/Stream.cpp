/*
 * Builds size queries, all-or-nothing transfers and copying between streams on the virtual Read,
 * Write and Seek.
 */
#include "platform/rtl/Stream.h"

#include <algorithm>
#include <vector>

namespace plat {

void TStream::SetSize(std::int64_t) {}

std::int64_t TStream::Size() {
  // Saved first, since finding the end moves the position.
  const std::int64_t pos = Seek(0, TSeekOrigin::soCurrent);
  const std::int64_t size = Seek(0, TSeekOrigin::soEnd);
  Seek(pos, TSeekOrigin::soBeginning);
  return size;
}

void TStream::ReadBuffer(void* Buffer, std::int32_t Count) {
  if (Count != 0 && Read(Buffer, Count) != Count) throw EReadError("Stream read error");
}

void TStream::WriteBuffer(const void* Buffer, std::int32_t Count) {
  if (Count != 0 && Write(Buffer, Count) != Count) throw EWriteError("Stream write error");
}

std::int64_t TStream::CopyFrom(TStream& Source, std::int64_t Count) {
  constexpr std::int64_t kMaxBufSize = 0xF000;
  if (Count == 0) {
    Source.SetPosition(0);
    Count = Source.Size();
  }
  const std::int64_t result = Count;
  // One buffer serves all rounds: 100000 bytes move as 61440 and then 38560. If a round raises,
  // the earlier ones stay written.
  std::vector<std::uint8_t> buffer(static_cast<size_t>(std::min(Count, kMaxBufSize)));
  while (Count > 0) {
    const auto n = static_cast<std::int32_t>(std::min(Count, kMaxBufSize));
    Source.ReadBuffer(buffer.data(), n);
    WriteBuffer(buffer.data(), n);
    Count -= n;
  }
  return result;
}

}  // namespace plat
