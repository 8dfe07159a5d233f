#pragma once
// TQDBStream: the base of the engine's streams. Beside the platform stream protocol it
// copies whole contents between streams in chunks of BlockSize bytes, reporting
// progress, and loads from and saves to files.

#include <cstdint>
#include <functional>
#include <string>

#include "platform/rtl/Stream.h"

namespace qdb {

class TQDBStream : public plat::TStream {
public:
  // Told the percentage done (0 to 100) of a copy; it cannot stop the copy.
  using TQDBNoCancelProgressEvent = std::function<void(TQDBStream& Sender, double PercentDone)>;

  static constexpr std::int32_t kDefaultBlockSize = 102400;

  // The chunk size of SaveToStream and LoadFromStreamWithPosition.
  std::int32_t BlockSize() const { return FBlockSize; }
  void SetBlockSize(std::int32_t Value) { FBlockSize = Value; }

  // Set by the dataset layer on a BLOB stream that was written to; no stream sets it
  // itself.
  bool Modified() const { return FModified; }
  void SetModified(bool Value) { FModified = Value; }

  TQDBNoCancelProgressEvent OnProgress;

  // Copies the whole content into Stream from Stream's position on. Both positions
  // are the same afterwards as before. A short transfer raises 10146 (read) or 10147
  // (write); a block size below 1 raises 10418.
  void SaveToStream(TQDBStream& Stream);
  // Replaces the content with the whole of Stream.
  void LoadFromStream(TQDBStream& Stream);
  // Replaces the content with the StreamSize bytes of Stream from FromPosition on;
  // both positions are restored afterwards. A short transfer raises 10148 (read) or
  // 10149 (write); a block size below 1 raises 10419.
  void LoadFromStreamWithPosition(TQDBStream& Stream, std::int64_t FromPosition, std::int64_t StreamSize);
  void LoadFromFile(const std::string& FileName);
  // Creates (or empties) the file and saves the whole content into it.
  void SaveToFile(const std::string& FileName);

protected:
  void DoProgress(double PercentDone);
  // The position a seek from Position in a content of Size bytes gives: Position
  // itself when the sum has no Int64 value.
  static std::int64_t SeekTarget(std::int64_t Position, std::int64_t Size, std::int64_t Offset,
                                 plat::TSeekOrigin Origin);

private:
  void CheckBlockSize(std::int32_t ErrorCode) const;

  std::int32_t FBlockSize = kDefaultBlockSize;
  bool FModified = false;
};

}  // namespace qdb
