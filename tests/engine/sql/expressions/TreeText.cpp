/*
 * Prints an expression tree as one line of text, so that a test can compare a whole parse result
 * with a string. TreeText settles null, field and constant nodes first, as leaves; other nodes get
 * a name, optional flags and their children, printed by recursion in order. For example, a
 * comparison of a field x with the constant 1 under three-valued logic gives "=/3(x, i32:1)".
 */
#include "tests/engine/sql/expressions/TreeText.h"

#include <array>
#include <locale>
#include <sstream>

#include "engine/sql/nodes/QDBExprNodeBoolean.h"
#include "engine/sql/nodes/QDBExprNodeCase.h"
#include "engine/sql/nodes/QDBExprNodeCast.h"
#include "engine/sql/nodes/QDBExprNodeComparison.h"
#include "engine/sql/nodes/QDBExprNodeConst.h"
#include "engine/sql/nodes/QDBExprNodeDateFunction.h"
#include "engine/sql/nodes/QDBExprNodeField.h"
#include "engine/foundation/types/SQLFieldType.h"

namespace qdb::test {
namespace {

// Indexed by the numeric value of the operator, so the order must follow the TQDBDataOperator
// enumeration. An entry missing at the end would compile and leave a null pointer, which Name
// cannot turn into a string.
constexpr std::array<const char*, DataOperatorCount> OperatorNames = {
    "?",      "=",        "<>",       ">",         "<",        ">=",         "<=",      "NOT",     "AND",
    "OR",     "IN",       "NOTIN",    "EXISTS",    "BETWEEN",  "NOTBETWEEN", "LIKE",    "NOTLIKE", "ISNULL",
    "ISNOTNULL", "TRUE",  "FALSE",    "ADD",       "SUB",      "MUL",        "DIV",     "CONCAT",  "UPPER",
    "LOWER",  "TRIM",     "LTRIM",    "RTRIM",     "LENGTH",   "POS",        "SUBSTRING", "SUM",   "AVG",
    "MIN",    "MAX",      "COUNT",    "COUNTALL",  "SYSDATE",  "CURRENT_DATE", "CURRENT_TIME", "TODATE",
    "TOSTRING", "EXTRACT", "CAST",    "LASTAUTOINC", "MIMETOBIN", "ROWNUM", "ABS",     "ACOS",    "ASIN",
    "ATAN",   "CEIL",     "COS",      "EXP",       "FLOOR",    "LOG",        "POWER",   "RAND",    "ROUND",
    "SIGN",   "SIN",      "SQR",      "SQRT"};

std::string TypeName(TQDBBaseFieldType Type) {
  switch (Type) {
    case bftSignedInt32: return "i32";
    case bftSignedInt64: return "i64";
    case bftDouble: return "dbl";
    case bftVarchar: return "str";
    case bftWideVarchar: return "wstr";
    case bftLogical: return "bool";
    case bftDate: return "date";
    case bftTime: return "time";
    case bftDateTime: return "ts";
    case bftUnknown: return "unknown";
    // Types without a short name print their number, so they still differ from one another in a
    // failed comparison.
    default: return "type" + std::to_string(static_cast<int>(Type));
  }
}

std::string ConstantText(const TQDBVariant& Value) {
  // The type is kept for a null, since a typed null and an untyped one are different results:
  // "null:i32" against "null:unknown".
  if (Value.IsNull()) return "null:" + TypeName(Value.DataType());
  std::string text;
  if (Value.IsStringDataType() || Value.IsWideStringDataType()) {
    text = "'" + Value.AsAnsiString() + "'";
  } else if (Value.DataType() == bftLogical) {
    text = Value.AsBoolean() ? "T" : "F";
  } else if (Value.DataType() == bftDouble) {
    std::ostringstream number;
    // The classic locale fixes the decimal point whatever the global locale is. The stream's
    // default precision gives six significant digits, so 0.1234567 prints as 0.123457.
    number.imbue(std::locale::classic());
    number << Value.AsDouble();
    text = number.str();
  } else {
    text = Value.AsAnsiString();
  }
  return TypeName(Value.DataType()) + ":" + text;
}

// The order of the tests is the order of the letters, and expected strings depend on it: a
// three-valued ANY comparison gives "3Y". The escape text comes last because its length may vary.
std::string Flags(const TQDBExprNode& Node) {
  std::string flags;
  if (Node.FCaseInsensitive) flags += 'c';
  if (Node.FPartialKey) flags += 'p';
  if (const auto* comparison = dynamic_cast<const TQDBExprNodeComparison*>(&Node)) {
    if (comparison->F3ValueLogic) flags += '3';
    if (comparison->FQuantifier == qALL) flags += 'A';
    if (comparison->FQuantifier == qANY) flags += 'Y';
  }
  if (const auto* boolean = dynamic_cast<const TQDBExprNodeBoolean*>(&Node)) {
    if (!boolean->EscapeStr.empty()) flags += "e" + boolean->EscapeStr;
  }
  return flags;
}

std::string Name(const TQDBExprNode& Node) {
  if (dynamic_cast<const TQDBExprNodeCase*>(&Node) != nullptr) return "CASE";
  if (const auto* cast = dynamic_cast<const TQDBExprNodeCast*>(&Node)) {
    return "CAST:" + std::string(GetAdvancedFieldTypeName(cast->FCastType));
  }
  // Date function nodes with another operator fall through to the table; EXTRACT alone needs the
  // extracted part, printed as its enumeration number.
  if (const auto* date = dynamic_cast<const TQDBExprNodeDateFunction*>(&Node); date && Node.Operator == doEXTRACT) {
    return "EXTRACT:" + std::to_string(static_cast<int>(date->ExtractDateTimeField));
  }
  return OperatorNames[Node.Operator];
}

}  // namespace

std::string TreeText(const TQDBExprNode* Node) {
  // A missing argument is printed too, which is how the log of COUNT(*) ends in "-".
  if (Node == nullptr) return "-";
  if (const auto* field = dynamic_cast<const TQDBExprNodeField*>(Node)) {
    return field->TableName().empty() ? field->FieldName() : field->TableName() + "." + field->FieldName();
  }
  if (dynamic_cast<const TQDBExprNodeConst*>(Node) != nullptr) return ConstantText(Node->Value);
  std::string text = Name(*Node);
  const std::string flags = Flags(*Node);
  // The slash appears only with flags, but the parentheses are always written from here on, so a
  // childless node reads "?/c()" and cannot be mistaken for a field.
  if (!flags.empty()) text += "/" + flags;
  text += "(";
  for (std::size_t i = 0; i < Node->Children.size(); ++i) {
    if (i > 0) text += ", ";
    text += TreeText(Node->Children[i].get());
  }
  return text + ")";
}

}  // namespace qdb::test
