/*
 * Evaluates the string functions and reports their types and sizes. The case, trim and substring
 * functions share one path: LoadTextArgument copies child 0 into FText or FWideText and notes its
 * type in FTextType, the text is changed in that buffer, and LinkText points Value at it. Such a
 * result therefore lasts only until the node is evaluated again or its buffer changes.
 * Concatenation builds its text in Value itself, and length and position store an integer there.
 */
#include "engine/sql/nodes/QDBExprNodeStringFunction.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <string>

#include "engine/foundation/memory/QDBException.h"
#include "engine/foundation/types/SQLFieldType.h"
#include "engine/sql/nodes/NumericArguments.h"
#include "engine/sql/nodes/QDBExprNodeCast.h"
#include "engine/sql/nodes/ResultHolder.h"
#include "engine/sql/nodes/TextFunctions.h"
#include "platform/text/CaseMapping.h"

namespace qdb {

namespace {

// The size reported for a text whose argument has none, such as a CLOB.
constexpr std::int32_t DefaultTextSize = 4096;

TTrimSides SidesOf(TQDBDataOperator Operator) {
  // Any operator other than the two one-sided ones means both sides, so this is to be asked for
  // trims only.
  return Operator == doLTRIM ? TTrimSides::Leading : Operator == doRTRIM ? TTrimSides::Trailing : TTrimSides::Both;
}

}  // namespace

TQDBVariant* TQDBExprNodeStringFunction::GetDataValue() {
  switch (Operator) {
    case doCONCAT: EvaluateConcat(); break;
    case doUPPER:
    case doLOWER:
    case doTRIM:
    case doLTRIM:
    case doRTRIM: EvaluateTextFunction(); break;
    case doLENGTH: EvaluateLength(); break;
    case doPOS: EvaluatePosition(); break;
    case doSUBSTRING: EvaluateSubstring(); break;
    default: RaiseUnknownOperator();
  }
  return &Value;
}

void TQDBExprNodeStringFunction::EvaluateConcat() {
  const TQDBVariant& first = *Children[0]->GetDataValue();
  if (first.IsNull()) {
    Value.Clear(bftVarchar);  // a null counts as empty: what follows fills it
  } else {
    CopyIntoResultHolder(Value, first);
    // A first operand that is no string becomes text before anything is added, so 5 followed by
    // 'a' starts from '5' and not from a number.
    if (!Value.IsStringDataType()) Value.Cast(bftVarchar);
  }
  for (std::size_t i = 1; i < Children.size(); ++i) Value.Add(*Children[i]->GetDataValue());
}

bool TQDBExprNodeStringFunction::LoadTextArgument() {
  const TQDBVariant& source = *Children[0]->GetDataValue();
  // The type is noted even for a null, because callers use it to give their null result a type. A
  // value that is no string is treated as ANSI text.
  FTextType = source.IsStringDataType() ? source.DataType() : bftVarchar;
  if (source.IsNull()) return false;
  if (source.IsWideStringDataType()) {
    // Copied out unit by unit: a wide column may lie at an odd offset of its record.
    const TQDBValueView view = source.View();
    FWideText.resize(view.WideLength());
    std::memcpy(FWideText.data(), view.Data, FWideText.size() * sizeof(char16_t));
  } else if (source.IsStringDataType()) {
    FText.assign(source.View().AnsiText());
  } else {
    FText = source.AsAnsiString();
  }
  return true;
}

template <class Char>
void TQDBExprNodeStringFunction::LinkText(const std::basic_string<Char>& Text) {
  // An empty text ends as a cleared value of its type, just like a null argument.
  if (Text.empty()) {
    Value.Clear(FTextType);
    return;
  }
  // The size is in bytes and includes the terminator: 'abc' gives 4 as ANSI text and 8 as wide
  // text. The text passed in must be a member buffer, since Value keeps pointing at it.
  Value.SetData(Text.c_str(), static_cast<std::int32_t>((Text.size() + 1) * sizeof(Char)), FTextType, false);
}

void TQDBExprNodeStringFunction::EvaluateTextFunction() {
  if (!LoadTextArgument()) {
    Value.Clear(FTextType);
    return;
  }
  const bool upper = Operator == doUPPER, lower = Operator == doLOWER;
  if (IsWideStringBaseFieldType(FTextType)) {
    if (upper || lower)
      FWideText = upper ? plat::UpperCaseWide(FWideText) : plat::LowerCaseWide(FWideText);
    else
      KeepPiece(FWideText, TrimControls<char16_t>(FWideText, SidesOf(Operator)));
    return LinkText(FWideText);
  }
  if (upper)
    plat::AnsiUpperCaseInPlace(FText);
  else if (lower)
    plat::AnsiLowerCaseInPlace(FText);
  else
    KeepPiece(FText, TrimControls<char>(FText, SidesOf(Operator)));
  LinkText(FText);
}

void TQDBExprNodeStringFunction::EvaluateLength() {
  const TQDBVariant& text = *Children[0]->GetDataValue();
  std::int32_t length = 0;
  // Null gives 0 rather than null: a negative text length is raised to 0, and a null of another
  // type keeps the initial 0. Other values are measured by their text form, so the number 1234 has
  // length 4.
  if (text.IsStringDataType())
    length = std::max(TextLength(text), 0);
  else if (!text.IsNull())
    length = static_cast<std::int32_t>(text.IsWideStringDataType() || text.DataType() == bftWideClob
                                           ? text.AsWideString().size()
                                           : text.AsAnsiString().size());
  PrepareResultHolder(Value, bftSignedInt32);
  Value.SetAsInteger(length);
}

void TQDBExprNodeStringFunction::EvaluatePosition() {
  const TQDBVariant& needle = *Children[0]->GetDataValue();
  const TQDBVariant& text = *Children[1]->GetDataValue();
  std::int32_t position;
  // One wide operand is enough to have both compared as wide text, so that they are searched in
  // the same units.
  if (needle.IsWideStringDataType() || text.IsWideStringDataType())
    position = PositionOf<char16_t>(needle.AsWideString(), text.AsWideString());
  else
    position = PositionOf<char>(needle.AsAnsiString(), text.AsAnsiString());
  PrepareResultHolder(Value, bftSignedInt32);
  Value.SetAsInteger(position);
}

// The start and the count are read first; without a count the text is taken to its
// end (child 1 is evaluated once, also without a count).
void TQDBExprNodeStringFunction::EvaluateSubstring() {
  const std::int32_t start = ClampedIntegerArgument(*Children[1]->GetDataValue());
  // The largest integer stands for "no limit" when the count is left out.
  const std::int32_t count = Children.size() > 2 ? ClampedIntegerArgument(*Children[2]->GetDataValue())
                                                 : std::numeric_limits<std::int32_t>::max();
  if (!LoadTextArgument()) {
    Value.Clear(FTextType);
    return;
  }
  if (IsWideStringBaseFieldType(FTextType)) {
    KeepPiece(FWideText, SubstringOf<char16_t>(FWideText, start, count));
    return LinkText(FWideText);
  }
  KeepPiece(FText, SubstringOf<char>(FText, start, count));
  LinkText(FText);
}

TQDBAdvancedFieldType TQDBExprNodeStringFunction::GetDataType() {
  switch (Operator) {
    case doCONCAT: return TQDBExprNode::GetDataType();
    case doUPPER:
    case doLOWER:
    case doTRIM:
    case doLTRIM:
    case doRTRIM:
    case doSUBSTRING: return TextFunctionResultType(Children[0]->GetDataType());
    case doLENGTH:
    case doPOS: return aftInteger;
    default: RaiseUnknownOperator();
  }
}

std::int32_t TQDBExprNodeStringFunction::GetDataSize() {
  // A CLOB argument has no size of its own; a text made of it is as wide as a cast of it.
  const auto isSizelessText = [this](std::int32_t Size) {
    // Size 0 alone is not enough, as types other than text also report 0; the result type must be
    // a string too.
    return Size == 0 && IsStringBaseFieldType(AdvancedToBaseFieldType(GetDataType()));
  };
  switch (Operator) {
    case doCONCAT: {
      const TQDBAdvancedFieldType type = GetDataType();
      std::int32_t size = 0;
      for (TNodePtr& child : Children) {
        // Asking for the size can change the tree: a child of another type is replaced in Children
        // by a cast to the common type. The sizes are added after that, so they are those of the
        // converted operands, for example 10 + 20 = 30.
        TQDBExprNodeCast::WrapUnlessOfType(child, type);
        size += child->GetDataSize();
      }
      return size;
    }
    case doUPPER:
    case doLOWER:
    case doTRIM:
    case doLTRIM:
    case doRTRIM: {
      const std::int32_t size = Children[0]->GetDataSize();
      return isSizelessText(size) ? DefaultTextSize : size;
    }
    case doSUBSTRING: {
      const std::int32_t size = Children[0]->GetDataSize();
      // An argument with a size keeps it whatever the count: a text of size 50 cut to 5 still
      // reports 50.
      if (!isSizelessText(size)) return size;
      if (Children.size() < 3) return DefaultTextSize;
      // The count is evaluated while the size is being asked for, so that child must already be
      // able to give a value. A count of 20 gives 20, and a negative one gives 0.
      return std::max(ClampedIntegerArgument(*Children[2]->GetDataValue()), 0);
    }
    case doLENGTH:
    case doPOS: return 0;
    default: RaiseUnknownOperator();
  }
}

void TQDBExprNodeStringFunction::RaiseUnknownOperator() const {
  throw EQDBException(30131, "Unknown operator: '%s'", {OperatorToText(Operator)});
}

}  // namespace qdb
