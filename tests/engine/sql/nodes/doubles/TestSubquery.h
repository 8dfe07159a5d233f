#pragma once
// TestSubquery: a subquery standing in for the real one: the values of its first
// column in a list.

#include <algorithm>
#include <memory>
#include <vector>

#include "engine/sql/nodes/QDBSubqueryNode.h"

namespace qdb::test {

class TestSubquery : public TQDBSubqueryNode {
public:
  explicit TestSubquery(std::vector<std::unique_ptr<TQDBExprNode>> Values) : TQDBSubqueryNode(false, false) {
    Children = std::move(Values);
  }

  TQDBVariant* GetDataValue() override { return &Value; }
  bool Exists() override { return !Children.empty(); }
  bool IsValueIn(const TQDBVariant& TestedValue) override {
    return std::any_of(Children.begin(), Children.end(), [&](const auto& row) {
      return row->GetDataValue()->Compare(TestedValue, false, false, false) == cmprEqual;
    });
  }
  // The column on the left: ANY holds when some row satisfies the mirrored
  // comparison, ALL when none violates it; an empty result satisfies neither.
  bool QuantifiedCompare(TQDBDataOperator CompareOperator, TQDBQuantifier Quantifier,
                         const TQDBVariant& TestedValue) override {
    LastOperator = CompareOperator;
    LastQuantifier = Quantifier;
    if (Children.empty()) return false;
    const auto holds = [&](const auto& row) {
      const TQDBCompareResult r = TestedValue.Compare(*row->GetDataValue(), true, false, false);
      switch (CompareOperator) {
        case doEQ: return r == cmprEqual;
        case doNE: return r == cmprLower || r == cmprGreater;
        case doGT: return r == cmprGreater;
        case doLT: return r == cmprLower;
        case doGE: return r == cmprEqual || r == cmprGreater;
        default: return r == cmprEqual || r == cmprLower;
      }
    };
    return Quantifier == qALL ? std::all_of(Children.begin(), Children.end(), holds)
                              : std::any_of(Children.begin(), Children.end(), holds);
  }

  TQDBDataOperator LastOperator = doUNDEFINED;
  TQDBQuantifier LastQuantifier = qUNDEFINED;
};

}  // namespace qdb::test
