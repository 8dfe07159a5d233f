/*
 * Puts a platform file stream behind the engine's stream class and turns its open failures into
 * errors 10104 and 10105. The translation sits in a helper called from the initialiser list,
 * because a failed open must raise before any TQDBFileStream exists.
 */
#include "engine/foundation/streams/QDBFileStream.h"

#include "engine/foundation/memory/QDBException.h"

namespace qdb {

namespace {

EQDBException CreateError(const std::string& FileName) {
  return EQDBException(10104, "Cannot create file. FileName = %s", {FileName});
}

// Opens the platform stream, turning its errors into the engine's.
plat::TFileStream OpenFile(const std::string& FileName, std::uint16_t Mode) {
  try {
    return plat::TFileStream(FileName, Mode);
  } catch (const plat::EFCreateError&) {
    throw CreateError(FileName);
  } catch (const plat::EFOpenError&) {
    throw EQDBException(10105, "Cannot open file. FileName = %s, Mode = %d", {FileName, unsigned{Mode}});
  }
}

}  // namespace

TQDBFileStream::TQDBFileStream(const std::string& FileName, std::uint16_t Mode)
    : FFile(OpenFile(FileName, Mode)), FMode(Mode), FIsTemporary(false) {}

TQDBFileStream::TQDBFileStream(plat::TTemporaryFile File)
    : FFile(std::move(File)), FMode(plat::fmCreate), FIsTemporary(true) {}

plat::TTemporaryFile GetTemporaryFileName() {
  plat::TTemporaryFile file;
  // Failure comes back here as a status, not an exception, so it is turned by hand into the same
  // 10104 that a refused fmCreate gives.
  if (!plat::CreateTemporaryFile(file).Ok()) throw CreateError(file.FileName);
  return file;
}

}  // namespace qdb
