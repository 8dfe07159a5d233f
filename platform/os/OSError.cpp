/*
 * Turns a failed TSysResult into an EOSError whose text holds the code and the system's message.
 */
#include "platform/os/OSError.h"

#include "platform/rtl/Format.h"

namespace plat {

EOSError::EOSError(int Code)
    : Exception(Format("System Error.  Code: %d.\n%s", {Code, SysErrorMessage(Code)})), ErrorCode(Code) {}

void CheckOS(const TSysResult& Result) {
  if (!Result.Ok()) throw EOSError(Result.ErrorCode());
}

}  // namespace plat
