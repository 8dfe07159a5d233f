#pragma once
// EQDBSystemError: an engine error that a failed system call caused (a file's write,
// sync or change of size). It carries the system's error number, so that the program
// can name the cause in its user's words (ENOSPC: the disk is full); it is caught as
// any EQDBException.

#include "engine/foundation/memory/QDBException.h"

namespace qdb {

class EQDBSystemError : public EQDBException {
public:
  EQDBSystemError(int SystemErrorCode, std::int32_t NativeErrorCode, std::string_view Template,
                  std::initializer_list<plat::TVarRec> Args)
      : EQDBException(NativeErrorCode, Template, Args), SystemError(SystemErrorCode) {}

  int SystemError;  // 0 when the failure's system cause is not known
};

}  // namespace qdb
