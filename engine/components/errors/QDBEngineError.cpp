/*
 * Turns a cursor's numeric result into an exception with a readable message. CheckEngineError lets
 * 0 pass and hands other codes to RaiseEngineError, whose exception looks up the text once and
 * keeps it beside the code.
 */
#include "engine/components/errors/QDBEngineError.h"

#include <array>

namespace qdb {

namespace {

// The texts of codes -1 to -13, in that order; -8 carries the cursor's own text.
constexpr std::array<std::string_view, 13> kEngineErrorTexts = {
    "Error adding record",
    "Error updating record",
    "Error deleting record",
    "Error updating record - record was modified by other process",
    "Error deleting record - record was modified by other process",
    "Error updating record - record was deleted by other process",
    "Error deleting record - record was deleted by other process",
    "",
    "Cannot update record in temporary mode",
    "Cannot delete record in temporary mode",
    "Cannot cancel operation in temporary mode",
    "Record is locked",
    "Table is locked",
};

constexpr std::int32_t kCursorTextCode = -8;

std::string EngineErrorText(std::int32_t ErrorCode, std::string_view ErrMessage) {
  // Only this code uses the caller's text; for the others ErrMessage is ignored.
  if (ErrorCode == kCursorTextCode) return std::string(ErrMessage);
  // This range must match the table's 13 entries, since the lookup below has no check of its own.
  if (ErrorCode < -13 || ErrorCode > -1) return {};
  // Code -1 maps to index 0 and -13 to index 12.
  return std::string(kEngineErrorTexts[static_cast<size_t>(-ErrorCode - 1)]);
}

}  // namespace

EQDBEngineError::EQDBEngineError(std::int32_t ErrorCode, std::string_view ErrMessage)
    : EDatabaseError(std::string()), FErrorCode(ErrorCode), FErrorMessage(EngineErrorText(ErrorCode, ErrMessage)) {
  // The message is set here because it needs FErrorMessage, which is initialised only after the
  // base class.
  SetMessage("Quillstore Engine Error # " + std::to_string(ErrorCode) + " " + FErrorMessage);
}

void RaiseEngineError(std::int32_t ErrorCode, std::string_view Text) { throw EQDBEngineError(ErrorCode, Text); }

void CheckEngineError(std::int32_t ErrorCode, std::string_view Text) {
  if (ErrorCode != 0) RaiseEngineError(ErrorCode, Text);
}

}  // namespace qdb
