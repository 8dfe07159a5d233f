#pragma once
// TQDBFileStream: an engine stream over a file, opened by the platform's open-mode
// word (plat::fmCreate, or an access value with a sharing value), or over a temporary
// file that vanishes when the stream is freed.

#include <cstdint>
#include <string>

#include "engine/foundation/streams/QDBStream.h"
#include "platform/os/FileStream.h"
#include "platform/os/TemporaryFile.h"

namespace qdb {

class TQDBFileStream : public TQDBStream {
public:
  // fmCreate creates the file anew (an existing one is emptied), read-write; any
  // other mode opens an existing file with that mode's access. Raises 10104 "Cannot
  // create file. FileName = %s" or 10105 "Cannot open file. FileName = %s, Mode = %d".
  TQDBFileStream(const std::string& FileName, std::uint16_t Mode);
  // A stream over a temporary file from GetTemporaryFileName; its mode is fmCreate.
  explicit TQDBFileStream(plat::TTemporaryFile File);

  std::int32_t Read(void* Buffer, std::int32_t Count) override { return FFile.Read(Buffer, Count); }
  std::int32_t Write(const void* Buffer, std::int32_t Count) override { return FFile.Write(Buffer, Count); }
  std::int64_t Seek(std::int64_t Offset, plat::TSeekOrigin Origin) override { return FFile.Seek(Offset, Origin); }
  // The position stays unless it lay past the new end; a refused change raises
  // plat::EOSError.
  void SetSize(std::int64_t NewSize) override { FFile.SetSize(NewSize); }

  int Handle() const { return FFile.Handle(); }
  const std::string& FileName() const { return FFile.FileName(); }
  std::uint16_t Mode() const { return FMode; }
  bool IsTemporary() const { return FIsTemporary; }

private:
  plat::TFileStream FFile;
  std::uint16_t FMode;
  bool FIsTemporary;
};

// A new temporary file: made with a unique name ("QDB" and six characters) in the
// temporary folder and unlinked at once, so it is private to this process and nothing
// of it outlives the process. The file comes back open, to be handed to a
// TQDBFileStream, because a name alone would have to be opened again in a shared
// folder. Raises 10104 "Cannot create file. FileName = %s" with the name's pattern
// when the system refuses.
plat::TTemporaryFile GetTemporaryFileName();

}  // namespace qdb
