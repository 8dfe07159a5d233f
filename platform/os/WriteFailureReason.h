#pragma once
// Why a file could not be written, in the words the program's user reads (Russian):
// a full disk, a refused write, a missing folder, a failing device. The system's own
// text (SysErrorMessage) stays for the details.

#include <string>

namespace plat {

// The reason for the system's error number ErrorCode, starting in lower case so that
// it reads after a colon: "на диске нет места".
std::string WriteFailureReason(int ErrorCode);

}  // namespace plat
