#pragma once
// Constant nodes and values of every kind for the node tests.

#include <cstdint>
#include <memory>
#include <string>

#include "engine/foundation/values/QDBVariant.h"
#include "engine/sql/nodes/QDBExprNodeConst.h"

namespace qdb::test {

using NodePtr = std::unique_ptr<TQDBExprNode>;

// A null constant of Type (bftUnknown when none is given).
inline std::unique_ptr<TQDBExprNodeConst> NullConst(TQDBBaseFieldType Type = bftUnknown) {
  auto node = std::make_unique<TQDBExprNodeConst>(false, false);
  node->Value.Clear(Type);
  return node;
}

template <class Set>
std::unique_ptr<TQDBExprNodeConst> MakeConst(TQDBBaseFieldType Type, Set SetValue) {
  auto node = NullConst(Type);
  SetValue(node->Value);
  return node;
}

inline std::unique_ptr<TQDBExprNodeConst> IntConst(std::int32_t Value) {
  return MakeConst(bftSignedInt32, [&](TQDBVariant& v) { v.SetAsInteger(Value); });
}
inline std::unique_ptr<TQDBExprNodeConst> Int64Const(std::int64_t Value) {
  return MakeConst(bftSignedInt64, [&](TQDBVariant& v) { v.SetAsInt64(Value); });
}
inline std::unique_ptr<TQDBExprNodeConst> DoubleConst(double Value) {
  return MakeConst(bftDouble, [&](TQDBVariant& v) { v.SetAsDouble(Value); });
}
// ANSI text in the engine code page.
inline std::unique_ptr<TQDBExprNodeConst> TextConst(const std::string& Value) {
  return MakeConst(bftVarchar, [&](TQDBVariant& v) { v.SetAsAnsiString(Value); });
}
inline std::unique_ptr<TQDBExprNodeConst> WideConst(const std::u16string& Value) {
  return MakeConst(bftWideVarchar, [&](TQDBVariant& v) { v.SetAsWideString(Value); });
}
inline std::unique_ptr<TQDBExprNodeConst> BoolConst(bool Value) {
  return MakeConst(bftLogical, [&](TQDBVariant& v) { v.SetAsBoolean(Value); });
}
// A day number.
inline std::unique_ptr<TQDBExprNodeConst> DateConst(std::int32_t Day) {
  return MakeConst(bftDate, [&](TQDBVariant& v) { v.SetAsQDBDate(Day); });
}

// A Boolean result as text: "T", "F" or "U" (null).
inline std::string Logic(const TQDBVariant& Value) {
  if (Value.IsNull()) return "U";
  return Value.AsBoolean() ? "T" : "F";
}

}  // namespace qdb::test
