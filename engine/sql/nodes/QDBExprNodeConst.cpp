/*
 * Implements the literal node's type and size answers and its tests of the held text. The checks
 * read Value and leave it unchanged. Only the truncation rewrites it, and it expects a pattern
 * that has already passed the prefix test, since it cuts the last character whatever that is.
 */
#include "engine/sql/nodes/QDBExprNodeConst.h"

#include <algorithm>
#include <string>

#include "engine/foundation/types/SQLFieldType.h"
#include "platform/text/CaseMapping.h"

namespace qdb {

namespace {

template <class Text>
bool IsPrefixPattern(const Text& Pattern) {
  // A lone "%" has no prefix to seek, so it fails here. "ab%" passes because its first "%" is at 2
  // = 3 - 1, while "a%b%" fails with 1 against 3.
  if (Pattern.size() < 2) return false;
  if (std::find(Pattern.begin(), Pattern.end(), '_') != Pattern.end()) return false;
  return Pattern.find('%') == Pattern.size() - 1;
}

// Whether a string value equals itself mapped to one case; false for other values.
bool TextEqualsItsCase(const TQDBVariant& Value, std::u16string (*WideCase)(std::u16string_view),
                       std::string (*AnsiCase)(std::string_view)) {
  if (!Value.IsStringDataType()) return false;
  if (Value.IsWideStringDataType()) {
    const std::u16string text = Value.AsWideString();
    return text == WideCase(text);
  }
  const std::string text = Value.AsAnsiString();
  return text == AnsiCase(text);
}

}  // namespace

TQDBAdvancedFieldType TQDBExprNodeConst::GetDataType() { return BaseToAdvancedFieldType(Value.DataType()); }

std::int32_t TQDBExprNodeConst::GetDataSize() {
  if (Value.IsNull() || !Value.IsStringDataType()) return 0;
  return Value.IsWideStringDataType() ? 2 * Value.StrLen() : Value.StrLen();
}

bool TQDBExprNodeConst::IsLikePatternEqualToPartialComparePattern() const {
  if (Value.IsNull() || !Value.IsStringDataType()) return false;
  return Value.IsWideStringDataType() ? IsPrefixPattern(Value.AsWideString()) : IsPrefixPattern(Value.AsAnsiString());
}

void TQDBExprNodeConst::TruncateForPartialCompare() {
  // Detaching comes before the null test, so a null constant is detached as well.
  DetachParameter();
  if (Value.IsNull() || !Value.IsStringDataType()) return;
  if (Value.IsWideStringDataType()) {
    const std::u16string text = Value.AsWideString();
    // For an empty text the count wraps to the largest size, and substr cuts it back to nothing.
    Value.SetAsWideString(std::u16string_view(text).substr(0, text.size() - 1));
  } else {
    const std::string text = Value.AsAnsiString();
    Value.SetAsAnsiString(std::string_view(text).substr(0, text.size() - 1));
  }
}

bool TQDBExprNodeConst::IsUpperCase() const { return TextEqualsItsCase(Value, plat::UpperCaseWide, plat::AnsiUpperCase); }

bool TQDBExprNodeConst::IsLowerCase() const { return TextEqualsItsCase(Value, plat::LowerCaseWide, plat::AnsiLowerCase); }

}  // namespace qdb
