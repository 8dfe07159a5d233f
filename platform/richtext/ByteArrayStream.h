/*
 * Keeps a byte array and one position that reading and writing share; both move it on by the bytes
 * they handled. Seek and SetSize hold the position within 0..size, so a write starts at the end at
 * the latest and leaves no gap.
 */
#pragma once
// TByteArrayStream: a TStream over a QByteArray, for the clipboard's stream data and
// the bodies of a book item.

#include <algorithm>
#include <cstring>

#include <QByteArray>

#include "platform/rtl/Stream.h"

namespace plat {

class TByteArrayStream : public TStream {
public:
  TByteArrayStream() = default;
  explicit TByteArrayStream(QByteArray Bytes) : FBytes(std::move(Bytes)) {}

  const QByteArray& Bytes() const { return FBytes; }

  std::int32_t Read(void* Buffer, std::int32_t Count) override {
    // A read near the end is cut short: at position 8 of 10 bytes a Count of 5 gives 2, and at the
    // end it gives 0.
    std::int32_t n = std::clamp<std::int32_t>(std::int32_t(FBytes.size() - FPos), 0, Count);
    std::memcpy(Buffer, FBytes.constData() + FPos, std::size_t(n));
    FPos += n;
    return n;
  }
  std::int32_t Write(const void* Buffer, std::int32_t Count) override {
    if (FPos + Count > FBytes.size()) FBytes.resize(FPos + Count);
    std::memcpy(FBytes.data() + FPos, Buffer, std::size_t(Count));
    FPos += Count;
    return Count;
  }
  std::int64_t Seek(std::int64_t Offset, TSeekOrigin Origin) override {
    std::int64_t base = Origin == TSeekOrigin::soBeginning ? 0 : Origin == TSeekOrigin::soCurrent ? FPos : FBytes.size();
    FPos = std::clamp<std::int64_t>(base + Offset, 0, FBytes.size());
    return FPos;
  }
  void SetSize(std::int64_t NewSize) override {
    FBytes.resize(NewSize);
    FPos = std::min(FPos, NewSize);
  }

private:
  QByteArray FBytes;
  std::int64_t FPos = 0;
};

}  // namespace plat
