/*
 * Reduces filter texts, key values and single conditions to lists of comparisons, which a scripted
 * expression then evaluates. The service creates an empty expression; one of the parse methods
 * must run first, since the result, buffer and index-scan calls are passed straight on to the
 * script that parsing builds. All three parse methods end in Build, which checks the field names
 * and replaces the script, so an expression can be parsed again and then answers for its latest
 * condition.
 */
#pragma once
// ScriptedTextExpression: the expression layer's stand-in for the cursor's filters,
// Locate and the any-record test, built on the search planner's scripted expression.
// A filter text is a conjunction of "Column op literal" (op one of = <> < > <= >=, the
// literal a quoted text or an integer, "AND" in capitals between them); Locate is an
// equality of every named field with its key value; the any-record test one
// comparison. Columns are table fields of the cursor. A text outside this grammar
// raises 30069 "Filter not understood: '%s'".

#include <cstdint>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "engine/foundation/memory/QDBException.h"
#include "engine/foundation/values/QDBVariant.h"
#include "engine/sql/nodes/QDBDataOperator.h"
#include "engine/storage/expressions/QDBExpressionService.h"
#include "engine/storage/tables/QDBCursor.h"
#include "platform/data/ExtractFieldName.h"
#include "tests/engine/storage/expressions/TestExpressionService.h"
#include "tests/engine/storage/search/doubles/ScriptedExpression.h"

namespace qdb::test {

class ScriptedTextExpression : public TQDBBaseExpression {
public:
  // Cuts the text at each " AND " and parses the pieces in order. In "ID > 1 AND ID < 5" the first
  // piece ends at 6 and the next starts at 6 + 5 = 11. The cut is made before quotes are looked
  // at, so a literal cannot contain that separator.
  void ParseForFilter(TQDBCursor* Cursor, const std::string& Filter, bool CaseInsensitive, bool) override {
    std::vector<Comparison> conjuncts;
    std::string::size_type start = 0;
    for (;;) {
      const std::string::size_type andAt = Filter.find(" AND ", start);
      // For the last piece andAt is npos, which makes the length larger than the text; substr then
      // stops at the end.
      conjuncts.push_back(ParseComparison(*Cursor, Filter, Filter.substr(start, andAt - start), CaseInsensitive));
      if (andAt == std::string::npos) break;
      start = andAt + 5;
    }
    Build(*Cursor, conjuncts);
  }
  void ParseForLocate(TQDBCursor* Cursor, const std::string& FieldNames, const plat::TVariant& KeyValues,
                      bool CaseInsensitive, bool PartialKey) override {
    std::vector<std::string> names;
    // The call moves pos past the name it returns, and that is what ends the loop.
    for (std::size_t pos = 0; pos < FieldNames.size();)
      names.push_back(plat::ExtractFieldName(FieldNames, pos));
    // A plain value counts as a list of one, so a search on a single field needs no array.
    const bool isArray = KeyValues.VarType() == (plat::varArray | plat::varVariant);
    const std::vector<plat::TVariant> values = isArray ? KeyValues.Elements() : std::vector{KeyValues};
    // Checked before the loop, which indexes both lists with one counter. Two names with one value
    // raise 30112 with the counts 2 and 1.
    if (values.size() != names.size())
      throw EQDBException(30112, "Count of FieldNames (%d) not equal counts of KeyValues (%d)",
                          {static_cast<std::int32_t>(names.size()), static_cast<std::int32_t>(values.size())});
    std::vector<Comparison> conjuncts;
    for (std::size_t i = 0; i < names.size(); ++i) {
      Comparison c{names[i], scEqual, 0, false, CaseInsensitive};
      // Partial matching is passed on for text keys only; other values are compared as whole
      // 32-bit integers.
      if (values[i].VarType() == plat::varString) {
        c.Value = values[i].AnsiText();
        c.Partial = PartialKey;
      } else {
        c.Value = static_cast<std::int32_t>(values[i].IntegerValue());
      }
      conjuncts.push_back(c);
    }
    Build(*Cursor, conjuncts);
  }
  void ParseForIsAnyRecordMatchCondition(TQDBCursor* Cursor, const std::string& FieldName,
                                         TQDBDataOperator Operator, const TQDBVariant& Value) override {
    // Not-equal has no kind of its own: the kind stays scEqual and NotEqual reverses it, the same
    // form that "<>" gets in a filter text.
    Comparison c{FieldName, scEqual, 0};
    switch (Operator) {
      case doEQ: c.Kind = scEqual; break;
      case doNE: c.NotEqual = true; break;
      case doLT: c.Kind = scLower; break;
      case doGT: c.Kind = scGreater; break;
      case doLE: c.Kind = scLowerEqual; break;
      case doGE: c.Kind = scGreaterEqual; break;
      default: throw EQDBException(30069, "Operator not understood");
    }
    if (Value.IsStringDataType())
      c.Value = Value.AsAnsiString();
    else
      c.Value = Value.AsInteger();
    Build(*Cursor, {c});
  }

  // Default values are not supported here: this refuses to parse them, and GetValue has no value
  // to give.
  bool ParseForDefaultValueExpression(const std::string&) override { return false; }
  TQDBVariant* GetValue(bool) override { return nullptr; }
  bool GetResult() override { return FScript->GetResult(); }
  // Does nothing, because the script is bound to the field definitions of the cursor given when
  // parsing.
  void AssignCursor(TQDBCursor*, TQDBAO*, TQDBCursor*) override {}
  void AssignCursorBuffer(std::uint8_t* Buffer, bool ApplyToParent) override {
    FScript->AssignCursorBuffer(Buffer, ApplyToParent);
  }
  bool IsEmpty() override { return FScript->IsEmpty(); }
  void CreateIndexScanConditions(TQDBIndexDefs& IndexDefs, TQDBScanSearchConditionArray& ScanConditions,
                                 std::int32_t SessionID) override {
    FScript->CreateIndexScanConditions(IndexDefs, ScanConditions, SessionID);
  }
  bool ExtendMultiFieldIndexCondition(TQDBScanSearchCondition& Condition, TQDBIndexDef& IndexDef) override {
    return FScript->ExtendMultiFieldIndexCondition(Condition, IndexDef);
  }
  void RemoveExtractedNodes(TQDBScanSearchConditionArray& ScanConditions, std::int32_t ScanConditionNo,
                            std::int32_t ScanEndConditionNo) override {
    FScript->RemoveExtractedNodes(ScanConditions, ScanConditionNo, ScanEndConditionNo);
  }
  void AddNode(TQDBExprNode* Node) override { FScript->AddNode(Node); }

private:
  // Marked noreturn so that ParseComparison can end in this call without returning a value. The
  // text is the whole filter when parsing fails and the bare field name when Build refuses one.
  [[noreturn]] static void NotUnderstood(const std::string& Text) {
    throw EQDBException(30069, "Filter not understood: '%s'", {Text});
  }
  static Comparison ParseComparison(const TQDBCursor& Cursor, const std::string& Whole, const std::string& Text,
                                    bool CaseInsensitive) {
    // Operators of two characters come first, since the search takes the first symbol it finds:
    // with "=" ahead of "<=", the text "ID <= 5" would be split into the field "ID <" and the
    // value 5.
    static const std::pair<const char*, TQDBSearchCondition> kOperators[] = {
        {"<>", scEqual}, {"<=", scLowerEqual}, {">=", scGreaterEqual},
        {"=", scEqual},  {"<", scLower},       {">", scGreater}};
    for (const auto& [symbol, kind] : kOperators) {
      const std::string::size_type at = Text.find(symbol);
      if (at == std::string::npos) continue;
      Comparison c{Trim(Text.substr(0, at)), kind, 0, false, CaseInsensitive, std::string(symbol) == "<>"};
      if (Cursor.FFieldDefs.GetDefNumberByName(c.Field) < 0) NotUnderstood(Whole);
      const std::string literal = Trim(Text.substr(at + std::string(symbol).size()));
      // The length check keeps a lone quote from counting as both the opening and the closing one.
      // 'Bee' becomes the text Bee; an unquoted literal of digits and minus signs becomes an
      // integer.
      if (literal.size() >= 2 && literal.front() == '\'' && literal.back() == '\'')
        c.Value = literal.substr(1, literal.size() - 2);
      else if (!literal.empty() && literal.find_first_not_of("-0123456789") == std::string::npos)
        c.Value = std::stoi(literal);
      else
        NotUnderstood(Whole);
      return c;
    }
    NotUnderstood(Whole);
  }
  static std::string Trim(const std::string& Text) {
    const auto first = Text.find_first_not_of(' ');
    // A blank text has to return early, as substr would throw when given npos as its start.
    if (first == std::string::npos) return "";
    return Text.substr(first, Text.find_last_not_of(' ') - first + 1);
  }
  void Build(const TQDBCursor& Cursor, const std::vector<Comparison>& Conjuncts) {
    // Filter fields were already checked while parsing, but names from Locate and the any-record
    // test are checked here for the first time. The check comes before the assignment, so an
    // unknown field leaves the earlier script in place.
    for (const Comparison& c : Conjuncts)
      if (Cursor.FFieldDefs.GetDefNumberByName(c.Field) < 0) NotUnderstood(c.Field);
    FScript = std::make_unique<ScriptedExpression>(Cursor.FFieldDefs, Conjuncts);
  }

  // Null until a parse method succeeds; owned here, so building a new script frees the one before.
  std::unique_ptr<ScriptedExpression> FScript;
};

class ScriptedTextExpressionService : public TQDBExpressionService {
public:
  std::unique_ptr<TQDBBaseExpression> Create() override { return std::make_unique<ScriptedTextExpression>(); }
  // No value counts as a default-value expression, which matches the expression's refusal to parse
  // one.
  bool IsDefaultValueExpression(const TQDBVariant&) override { return false; }
};

using RegisteredScriptedExpressions = TRegisteredExpressionService<ScriptedTextExpressionService>;

}  // namespace qdb::test
