#pragma once
// TQDBTemporaryStream: keeps its content in engine memory while it is small and moves
// it into a temporary file once a write would take it past MemoryLimit. The move
// happens once, inside that write, and is never undone. With DisableTempFiles the
// content stays in memory whatever its size.

#include <cstdint>
#include <memory>
#include <string>

#include "engine/foundation/streams/QDBFileStream.h"
#include "engine/foundation/streams/QDBMemoryStream.h"
#include "engine/foundation/streams/QDBStream.h"

namespace qdb {

class TQDBTemporaryStream : public TQDBStream {
public:
  static constexpr std::int32_t kDefaultMemoryLimit = 1048576;

  explicit TQDBTemporaryStream(bool DisableTempFiles = false);

  std::int32_t Read(void* Buffer, std::int32_t Count) override { return Current().Read(Buffer, Count); }
  // Moves the content into a temporary file first when it is in memory, temporary
  // files are allowed and its size plus Count exceeds MemoryLimit. A failed move
  // raises and leaves the content in memory as it was.
  std::int32_t Write(const void* Buffer, std::int32_t Count) override;
  std::int64_t Seek(std::int64_t Offset, plat::TSeekOrigin Origin) override { return Current().Seek(Offset, Origin); }
  // Never moves the content.
  void SetSize(std::int64_t NewSize) override { Current().SetSize(NewSize); }

  std::int32_t MemoryLimit() const { return FMemoryLimit; }
  void SetMemoryLimit(std::int32_t Value) { FMemoryLimit = Value; }
  bool DisableTempFiles() const { return FDisableTempFiles; }
  bool InMemory() const { return FMemoryStream != nullptr; }
  // The content while in memory, else nil.
  TQDBMemoryStream* MemoryStream() const { return FMemoryStream.get(); }
  // The content after the move, else nil.
  TQDBFileStream* FileStream() const { return FFileStream.get(); }
  // The temporary file's name; empty while in memory.
  const std::string& FileName() const { return FFileName; }

private:
  TQDBStream& Current() const;
  void MoveToFile();

  std::int32_t FMemoryLimit = kDefaultMemoryLimit;
  const bool FDisableTempFiles;
  // Exactly one of the two is set.
  std::unique_ptr<TQDBMemoryStream> FMemoryStream = std::make_unique<TQDBMemoryStream>();
  std::unique_ptr<TQDBFileStream> FFileStream;
  std::string FFileName;
};

}  // namespace qdb
