#pragma once
// EQDBException: every error the engine detects. The native error code names the
// place that raised it; the message ends with " - Native error: " and that code.

#include <cstdint>
#include <initializer_list>
#include <string_view>

#include "platform/rtl/Exception.h"
#include "platform/rtl/VarRec.h"

namespace qdb {

class EQDBException : public plat::Exception {
public:
  // A fixed text, never formatted; the code is written with "%.5d".
  EQDBException(std::int32_t NativeErrorCode, std::string_view ErrorMsg);

  // A template filled with Args; the code is written with "%5d". A template that the
  // arguments don't fit is kept as it stands, followed by " Arguments are invalid!".
  EQDBException(std::int32_t NativeErrorCode, std::string_view Template, std::initializer_list<plat::TVarRec> Args);

  std::int32_t NativeError;
};

}  // namespace qdb
