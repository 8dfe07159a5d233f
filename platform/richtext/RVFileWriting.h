#pragma once
// Writing an exported document: the new file is written beside the target, synced and
// renamed over it, so a failure leaves the old file as it was and nothing beside it.

#include <cstdint>
#include <span>
#include <string>

#include "platform/rtl/Exception.h"

namespace plat {

// A file that could not be written: "Не удалось записать файл \"<file>\": <reason>".
class EWriteFileError : public Exception {
public:
  using Exception::Exception;
};

// Replaces FileName's content with Bytes; raises EWriteFileError with the system's reason.
void WriteDocumentFile(const std::string& FileName, std::span<const std::uint8_t> Bytes);
// Raises EWriteFileError for FileName with the system's text for ErrorCode.
[[noreturn]] void RaiseWriteFileError(const std::string& FileName, int ErrorCode);

}  // namespace plat
