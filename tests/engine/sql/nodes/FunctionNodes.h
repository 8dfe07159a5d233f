#pragma once
// Builders and outcome texts for the tests of the value-computing nodes: a node's
// value or the error it raised, as one line that a table of cases can hold.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <typeinfo>
#include <utility>
#include <vector>

#include "engine/foundation/memory/QDBException.h"
#include "engine/foundation/types/SQLFieldType.h"
#include "engine/foundation/values/QDBVariant.h"
#include "platform/rtl/Exception.h"
#include "tests/engine/sql/nodes/NodeValues.h"

namespace qdb::test {

// Number stored in Value, which holds an integer type, bftDate or bftTime.
inline void SetNumber(TQDBVariant& Value, std::int64_t Number) {
  if (Value.DataType() == bftDate)
    Value.SetAsQDBDate(static_cast<std::int32_t>(Number));
  else if (Value.DataType() == bftTime)
    Value.SetAsQDBTime(static_cast<std::int32_t>(Number));
  else
    Value.SetAsInt64(Number);
}

// A constant of any integer storage type, or of bftDate or bftTime.
inline std::unique_ptr<TQDBExprNodeConst> TypedConst(TQDBBaseFieldType Type, std::int64_t Number) {
  return MakeConst(Type, [&](TQDBVariant& v) { SetNumber(v, Number); });
}

inline std::unique_ptr<TQDBExprNodeConst> DateTimeConst(std::int32_t Day, std::int32_t Milliseconds) {
  return MakeConst(bftDateTime, [&](TQDBVariant& v) { v.SetAsQDBDateTime({Day, Milliseconds}); });
}

// Children given as a list of nodes.
template <class... Nodes>
std::vector<NodePtr> List(Nodes&&... Children) {
  std::vector<NodePtr> list;
  (list.push_back(std::forward<Nodes>(Children)), ...);
  return list;
}

// A node of kind Node over the children, with the base flags of a parsed expression.
template <class Node, class... Children>
NodePtr Make(TQDBDataOperator Op, Children&&... Nodes) {
  return std::make_unique<Node>(Op, std::forward<Children>(Nodes)..., true, false);
}

// "null", or the storage type's name and the value: integers and day numbers in
// digits, reals with 17 significant digits, texts as they are, date-times as
// "day/milliseconds", logical values as T or F.
inline std::string Shown(const TQDBVariant& Value) {
  if (Value.IsNull()) return "null";
  std::string text;
  switch (Value.DataType()) {
    case bftSingle:
    case bftDouble:
    case bftExtended:
    case bftCurrency: {
      char buffer[64];
      std::snprintf(buffer, sizeof buffer, "%.17Lg", Value.AsExtended());
      text = buffer;
      break;
    }
    case bftDate: text = std::to_string(Value.AsQDBDate()); break;
    case bftTime: text = std::to_string(Value.AsQDBTime()); break;
    case bftDateTime:
      text = std::to_string(Value.AsQDBDateTime().Date) + "/" + std::to_string(Value.AsQDBDateTime().Time);
      break;
    case bftLogical: text = Value.AsBoolean() ? "T" : "F"; break;
    default:
      text = IsNumericBaseFieldType(Value.DataType()) ? std::to_string(Value.AsInt64()) : Value.AsAnsiString();
  }
  return std::string(GetBaseFieldTypeName(Value.DataType())) + " " + text;
}

// What Call gave: Shown of its value, an engine error as "error <code>: <message>", a
// platform error as its class name and message.
inline std::string Outcome(const std::function<const TQDBVariant*()>& Call) {
  try {
    return Shown(*Call());
  } catch (const EQDBException& e) {
    return "error " + std::to_string(e.NativeError) + ": " + e.Message();
  } catch (const plat::EIntOverflow& e) {
    return "EIntOverflow: " + e.Message();
  } catch (const plat::EInvalidOp& e) {
    return "EInvalidOp: " + e.Message();
  } catch (const plat::EZeroDivide& e) {
    return "EZeroDivide: " + e.Message();
  } catch (const plat::EOverflow& e) {
    return "EOverflow: " + e.Message();
  } catch (const plat::Exception& e) {
    return std::string("other: ") + e.Message();
  }
}

inline std::string ValueOf(TQDBExprNode& Node) {
  return Outcome([&] { return Node.GetDataValue(); });
}

inline std::string TypeOf(TQDBExprNode& Node) {
  try {
    return std::string(GetAdvancedFieldTypeName(Node.GetDataType()));
  } catch (const EQDBException& e) {
    return "error " + std::to_string(e.NativeError) + ": " + e.Message();
  }
}

inline std::string Error(std::int32_t Code, const std::string& Message) {
  return "error " + std::to_string(Code) + ": " + Message + " - Native error: " + std::to_string(Code);
}

inline const std::string IsNull = Error(30016, "Value is Null");

// One node built afresh, its type and its value as TypeOf and ValueOf give them.
struct TCase {
  const char* Name;
  std::function<NodePtr()> Build;
  std::string Type;
  std::string Value;
};

inline void RunCases(const std::vector<TCase>& Cases) {
  for (const TCase& c : Cases) {
    SCOPED_TRACE(c.Name);
    NodePtr node = c.Build();
    EXPECT_EQ(TypeOf(*node), c.Type);
    EXPECT_EQ(ValueOf(*node), c.Value);
  }
}

}  // namespace qdb::test
