#pragma once
// TQDBExprNodeConst: a literal or parameter value. Value holds the constant, put there
// by whoever builds the tree; evaluating returns it as it is.

#include "engine/sql/nodes/QDBExprNode.h"

namespace qdb {

class TQDBExprNodeConst : public TQDBExprNode {
public:
  TQDBExprNodeConst(bool CaseInsensitive, bool PartialKey) : TQDBExprNode(CaseInsensitive, PartialKey) {
    FReadsNoRecordBuffer = true;
  }

  TQDBVariant* GetDataValue() override { return &Value; }
  // The first declared type of the held storage type.
  TQDBAdvancedFieldType GetDataType() override;
  // Characters of an ANSI string, twice that of a wide one, 0 otherwise.
  std::int32_t GetDataSize() override;
  bool CanBeAssigned(TQDBAO*, TQDBAO*, TQDBCursor*, bool) override { return true; }

  // A LIKE pattern that only asks for a prefix: at least two characters, the only "%"
  // the last one, and no "_" (which would stand for any character, not for itself).
  bool IsLikePatternEqualToPartialComparePattern() const;
  // Drops the string's last character, keeping its kind (ANSI or wide). The constant no
  // longer holds its parameter's value (see DetachParameter).
  void TruncateForPartialCompare();
  // False for a value that is not a string; else whether the text equals its own upper
  // (lower) case.
  bool IsUpperCase() const;
  bool IsLowerCase() const;

  // The parse depended on this value beyond its type and nullness: the constant counts
  // as a literal, so that a statement is parsed again for another value.
  void DetachParameter() { Parameter = nullptr; }

  // The parameter value the constant was parsed from (owned by the tokenizer); nullptr
  // for a literal. A statement run again with new values takes them from there.
  const TQDBVariant* Parameter = nullptr;
};

}  // namespace qdb
