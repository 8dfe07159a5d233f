/*
 * Hands an exported document's bytes to ReplaceFile and turns a failed result into an exception
 * naming the file and the system's reason.
 */
#include "platform/richtext/RVFileWriting.h"

#include "platform/os/ReplaceFile.h"
#include "platform/rtl/Format.h"

namespace plat {

void RaiseWriteFileError(const std::string& FileName, int ErrorCode) {
  throw EWriteFileError(Format("Не удалось записать файл \"%s\": %s", {FileName, SysErrorMessage(ErrorCode)}));
}

void WriteDocumentFile(const std::string& FileName, std::span<const std::uint8_t> Bytes) {
  TSysResult result = ReplaceFile(FileName, Bytes);
  if (!result.Ok()) RaiseWriteFileError(FileName, result.ErrorCode());
}

}  // namespace plat
