#pragma once
// EOSError: a failed system call raised as the platform raises it, with the system's
// error code and message text.

#include "platform/os/SysResult.h"
#include "platform/rtl/Exception.h"

namespace plat {

class EOSError : public Exception {
public:
  // "System Error.  Code: <code>.\n<system message>"
  explicit EOSError(int ErrorCode);

  int ErrorCode;
};

// Raises EOSError for a failed result; does nothing for a successful one.
void CheckOS(const TSysResult& Result);

}  // namespace plat
