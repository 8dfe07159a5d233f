/*
 * Answers from one fixed table of default texts, without evaluating anything. The service looks a
 * text up to decide whether it is an expression, and the expression it creates looks the same text
 * up again when parsing, so the two agree. Parsing only remembers the kind of yield; the value is
 * built at each GetValue. The registering wrapper owns the service and must live as long as the
 * code under test needs it.
 */
#pragma once
// An expression service for tests: it knows a few default texts and what each yields,
// and stands in for the expression layer while it is registered.

#include <map>
#include <memory>
#include <stdexcept>
#include <string>

#include "engine/foundation/values/QDBVariant.h"
#include "engine/storage/expressions/QDBExpressionService.h"
#include "tests/engine/storage/expressions/TextlessExpression.h"

namespace qdb::test {

// What a known default text yields.
enum class TDefaultYield { Integer42, Text, Null, Nothing };

inline const std::map<std::string, TDefaultYield>& KnownDefaultTexts() {
  static const std::map<std::string, TDefaultYield> texts = {
      {"40+2", TDefaultYield::Integer42},
      {"'ab'||'cdefgh'", TDefaultYield::Text},
      {"NULLIF(1,1)", TDefaultYield::Null},
      {"NOTHING()", TDefaultYield::Nothing},
  };
  return texts;
}

class TTestExpression : public TextlessExpression {
public:
  // The match is exact, so "40 + 2" with spaces is refused. A refused text leaves the yield of an
  // earlier successful parse in place.
  bool ParseForDefaultValueExpression(const std::string& DefaultValue) override {
    const auto known = KnownDefaultTexts().find(DefaultValue);
    if (known == KnownDefaultTexts().end()) return false;
    FYield = known->second;
    return true;
  }
  // The result points into this object: it is valid while the expression lives, and the next call
  // overwrites it. Null gives a typed variant with no value set, whereas Nothing gives no variant
  // at all, which callers have to tell apart.
  TQDBVariant* GetValue(bool) override {
    switch (FYield) {
      case TDefaultYield::Integer42: FValue.Clear(bftSignedInt32); FValue.SetAsInteger(42); break;
      case TDefaultYield::Text: FValue.Clear(bftVarchar); FValue.SetAsAnsiString("abcdefgh"); break;
      case TDefaultYield::Null: FValue.Clear(bftSignedInt32); break;
      case TDefaultYield::Nothing: return nullptr;
    }
    return &FValue;
  }
  bool GetResult() override { throw std::logic_error("not used by the storage tests"); }
  void AssignCursor(TQDBCursor*, TQDBAO*, TQDBCursor*) override {}
  void AssignCursorBuffer(std::uint8_t*, bool) override {}
  bool IsEmpty() override { return false; }
  void CreateIndexScanConditions(TQDBIndexDefs&, TQDBScanSearchConditionArray&, std::int32_t) override {}
  bool ExtendMultiFieldIndexCondition(TQDBScanSearchCondition&, TQDBIndexDef&) override { return false; }
  void RemoveExtractedNodes(TQDBScanSearchConditionArray&, std::int32_t, std::int32_t) override {}
  void AddNode(TQDBExprNode*) override {}

private:
  TDefaultYield FYield = TDefaultYield::Nothing;
  TQDBVariant FValue;
};

class TTestExpressionService : public TQDBExpressionService {
public:
  std::unique_ptr<TQDBBaseExpression> Create() override { return std::make_unique<TTestExpression>(); }
  bool IsDefaultValueExpression(const TQDBVariant& Value) override {
    // Type and null are checked first, so the text is read only from a string variant that has a
    // value.
    return Value.IsStringDataType() && !Value.IsNull() && KnownDefaultTexts().count(Value.AsAnsiString()) == 1;
  }
};

// Registers a service of the tests for its lifetime.
template <class TService>
class TRegisteredExpressionService {
public:
  // FService is already built when this body runs and still alive in the destructor's body, so the
  // registered address stays valid. Lifetimes should not overlap, since the first wrapper to end
  // registers null.
  TRegisteredExpressionService() { RegisterExpressionService(&FService); }
  ~TRegisteredExpressionService() { RegisterExpressionService(nullptr); }
  TRegisteredExpressionService(const TRegisteredExpressionService&) = delete;
  TRegisteredExpressionService& operator=(const TRegisteredExpressionService&) = delete;

private:
  TService FService;
};

using TRegisteredTestExpressions = TRegisteredExpressionService<TTestExpressionService>;

}  // namespace qdb::test
