#pragma once
// TFileStream: the platform's stream over a file. It keeps its own position and reads
// and writes there through a TFileHandle, so every byte either moves or the short
// count is reported.

#include <cstdint>
#include <string>

#include "platform/os/FileHandle.h"
#include "platform/os/TemporaryFile.h"
#include "platform/rtl/Stream.h"

namespace plat {

// The open-mode word: fmCreate, or an access value combined with a sharing value.
constexpr std::uint16_t fmCreate = 0xFF00;
constexpr std::uint16_t fmOpenRead = 0x0000;
constexpr std::uint16_t fmOpenWrite = 0x0001;
constexpr std::uint16_t fmOpenReadWrite = 0x0002;
constexpr std::uint16_t fmShareCompat = 0x0000;
constexpr std::uint16_t fmShareExclusive = 0x0010;
constexpr std::uint16_t fmShareDenyWrite = 0x0020;
constexpr std::uint16_t fmShareDenyRead = 0x0030;
constexpr std::uint16_t fmShareDenyNone = 0x0040;

class EFCreateError : public EStreamError {
public:
  using EStreamError::EStreamError;
};
class EFOpenError : public EStreamError {
public:
  using EStreamError::EStreamError;
};

class TFileStream : public TStream {
public:
  // fmCreate makes the file anew for reading and writing (an existing file is
  // emptied); any other mode opens an existing file with the access of its low
  // nibble. The sharing bits are accepted; nothing enforces them yet. Raises
  // EFCreateError 'Cannot create file "<name>". <reason>' or EFOpenError
  // 'Cannot open file "<name>". <reason>' with the system's reason.
  TFileStream(const std::string& FileName, std::uint16_t Mode);
  // A stream over a temporary file, which vanishes when the stream is freed.
  explicit TFileStream(TTemporaryFile File);
  TFileStream(TFileStream&&) = default;

  std::int32_t Read(void* Buffer, std::int32_t Count) override;
  std::int32_t Write(const void* Buffer, std::int32_t Count) override;
  // Returns the new position, or -1 (the position unchanged) for a position before
  // the start or a file whose size cannot be read.
  std::int64_t Seek(std::int64_t Offset, TSeekOrigin Origin) override;
  // Cuts or extends the file; the position stays unless it lay past the new end.
  // Raises EOSError when the system refuses.
  void SetSize(std::int64_t NewSize) override;

  const std::string& FileName() const { return FFileName; }
  // The file descriptor.
  int Handle() const { return FHandle.Descriptor(); }

private:
  TFileHandle FHandle;
  std::string FFileName;
  std::int64_t FPosition = 0;
};

}  // namespace plat
