/*
 * Builds the complete message of an engine error before the base exception is constructed, so the
 * text never changes afterwards.
 */
#include "engine/foundation/memory/QDBException.h"

#include <string>

#include "platform/rtl/Format.h"

namespace qdb {

namespace {

constexpr std::string_view kNativeErrorSuffix = " - Native error: ";

std::string FormatOrKeep(std::string_view Template, std::initializer_list<plat::TVarRec> Args) {
  try {
    return plat::Format(Template, Args);
  } catch (const plat::EConvertError&) {
    // Keeps the raw template, placeholders included, so a bad argument list can't replace the
    // engine error and its code with a conversion error.
    return std::string(Template) + " Arguments are invalid!";
  }
}

}  // namespace

// Code 7 ends the text as "00007" here, but blank-padded to five places in the templated
// constructor.
EQDBException::EQDBException(std::int32_t NativeErrorCode, std::string_view ErrorMsg)
    : plat::Exception(std::string(ErrorMsg) + std::string(kNativeErrorSuffix) + plat::Format("%.5d", {NativeErrorCode})),
      NativeError(NativeErrorCode) {}

EQDBException::EQDBException(std::int32_t NativeErrorCode, std::string_view Template,
                             std::initializer_list<plat::TVarRec> Args)
    : plat::Exception(FormatOrKeep(Template, Args) + std::string(kNativeErrorSuffix) +
                      plat::Format("%5d", {NativeErrorCode})),
      NativeError(NativeErrorCode) {}

}  // namespace qdb
