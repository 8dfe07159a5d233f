#pragma once
// EQDBEngineError: a record-level failure of a dataset's cursor. The cursor never
// raises for these; it leaves a code from -1 to -13 and a text, which CheckEngineError
// turns into this exception. The message reads "Quillstore Engine Error # ", the code,
// a blank and the code's text (for -8 the text the cursor gave, for a code outside the
// table none).

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/data/DatabaseError.h"

namespace qdb {

class EQDBEngineError : public plat::EDatabaseError {
public:
  EQDBEngineError(std::int32_t ErrorCode, std::string_view ErrMessage);

  std::int32_t ErrorCode() const { return FErrorCode; }
  const std::string& ErrorMessage() const { return FErrorMessage; }

private:
  std::int32_t FErrorCode;
  std::string FErrorMessage;
};

[[noreturn]] void RaiseEngineError(std::int32_t ErrorCode, std::string_view Text);
// Raises only for a code other than 0.
void CheckEngineError(std::int32_t ErrorCode, std::string_view Text);

}  // namespace qdb
