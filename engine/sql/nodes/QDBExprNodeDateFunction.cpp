/*
 * Evaluates the date functions into the node's own Value, which each evaluation overwrites and
 * returns by pointer. The operator picks the branch: the clock functions take the current local
 * time, while the others evaluate child 0 first and turn a null there into a null result. TODATE
 * and TOSTRING go through DateFormater, which exists only when the node was built with a format
 * string. The type and size answers come from the operator and the format, without evaluating the
 * child.
 */
#include "engine/sql/nodes/QDBExprNodeDateFunction.h"

#include "engine/foundation/memory/QDBException.h"
#include "engine/foundation/types/QDBDateTime.h"
#include "engine/sql/nodes/ResultHolder.h"
#include "platform/os/Clock.h"

namespace qdb {

TQDBExprNodeDateFunction::TQDBExprNodeDateFunction(TQDBDataOperator Op) : TQDBExprNode(Op, true, false) {}

TQDBExprNodeDateFunction::TQDBExprNodeDateFunction(TQDBDataOperator Op, TNodePtr Node, std::string_view FormatStr)
    : TQDBExprNode(Op, std::move(Node), true, false), DateFormater(std::make_unique<TDateFormater>(FormatStr)) {}

TQDBExprNodeDateFunction::TQDBExprNodeDateFunction(TQDBDataOperator Op, TQDBDateTimeExtractField ExtractField,
                                                   TNodePtr ExtractSource)
    : TQDBExprNode(Op, std::move(ExtractSource), true, false), ExtractDateTimeField(ExtractField) {}

TQDBVariant* TQDBExprNodeDateFunction::GetDataValue() {
  switch (Operator) {
    case doSYSDATE:
      PrepareResultHolder(Value, bftDateTime);
      Value.SetAsQDBDateTime(DateTimeToQDBDateTime(plat::Clock().LocalNow()));
      break;
    case doCURRENT_DATE:
      PrepareResultHolder(Value, bftDate);
      Value.SetAsQDBDate(DateTimeToQDBDateTime(plat::Clock().LocalNow()).Date);
      break;
    case doCURRENT_TIME:
      PrepareResultHolder(Value, bftTime);
      Value.SetAsQDBTime(DateTimeToQDBDateTime(plat::Clock().LocalNow()).Time);
      break;
    case doTODATE: EvaluateToDate(); break;
    case doTOSTRING: {
      const TQDBVariant& source = *Children[0]->GetDataValue();
      if (source.IsNull()) {
        // The null is given the text type, so it agrees with the string type that GetDataType
        // reports.
        Value.Clear(bftVarchar);
        break;
      }
      const std::string text = DateFormater->ToString(source.AsTDateTime());
      PrepareResultHolder(Value, bftVarchar);
      Value.SetAsAnsiString(text);
      break;
    }
    case doEXTRACT: EvaluateExtract(); break;
    default: throw EQDBException(30130, "Unknown operator: '%s'", {OperatorToText(Operator)});
  }
  return &Value;
}

// Only a format without date tokens reads a time: 1899-12-30 read by a date format
// stays a date.
void TQDBExprNodeDateFunction::EvaluateToDate() {
  const TQDBVariant& source = *Children[0]->GetDataValue();
  if (source.IsNull()) {
    // No type is given to this null, because the kind of result is chosen below from a value that
    // was read.
    Value.Clear();
    return;
  }
  const TQDBDateTime read = DateTimeToQDBDateTime(DateFormater->ToDate(source.AsAnsiString()));
  if (DateFormater->GetDataType() == aftTime) {
    PrepareResultHolder(Value, bftTime);
    // Midnight stays a time here: a time-only format that reads 00:00 gives Time 0, which the next
    // test would otherwise turn into a date.
    Value.SetAsQDBTime(read.Time);
  } else if (read.Time == 0) {
    // The choice is made for each value: with a format of date and time tokens, a text at 00:00
    // gives a date and one at 08:30 a date-time. GetDataType goes by the format alone, so it does
    // not follow this choice.
    PrepareResultHolder(Value, bftDate);
    Value.SetAsQDBDate(read.Date);
  } else {
    PrepareResultHolder(Value, bftDateTime);
    Value.SetAsQDBDateTime(read);
  }
}

void TQDBExprNodeDateFunction::EvaluateExtract() {
  const TQDBVariant& source = *Children[0]->GetDataValue();
  if (source.IsNull()) {
    Value.Clear(bftUnsignedInt16);
    return;
  }
  int part = 0;
  // The test relies on the order of the enumeration: year, month and day must stand no later than
  // dtefDay, and the time parts after it. A part added to either group also needs its own case in
  // the chains below, whose last branch takes whatever is left (day or second).
  if (ExtractDateTimeField <= dtefDay) {
    const plat::TDateParts date = plat::DecodeDate(source.AsTDate());
    part = ExtractDateTimeField == dtefYear ? date.Year : ExtractDateTimeField == dtefMonth ? date.Month : date.Day;
  } else {
    const plat::TTimeParts time = plat::DecodeTime(source.AsTTime());
    part = ExtractDateTimeField == dtefHour ? time.Hour : ExtractDateTimeField == dtefMinute ? time.Minute : time.Second;
  }
  PrepareResultHolder(Value, bftUnsignedInt16);
  Value.SetAsWord(static_cast<std::uint16_t>(part));
}

TQDBAdvancedFieldType TQDBExprNodeDateFunction::GetDataType() {
  switch (Operator) {
    case doSYSDATE: return aftDateTime;
    case doCURRENT_DATE: return aftDate;
    case doCURRENT_TIME: return aftTime;
    case doTODATE: return DateFormater->GetDataType();
    case doTOSTRING: return aftString;
    case doEXTRACT: return aftWord;
    default: throw EQDBException(30287, "Unknown operator: '%s'", {OperatorToText(Operator)});
  }
}

std::int32_t TQDBExprNodeDateFunction::GetDataSize() {
  return Operator == doTOSTRING ? DateFormater->GetStringMaxSize() : 0;
}

}  // namespace qdb
