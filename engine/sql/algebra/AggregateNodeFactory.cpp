/*
 * Supplies the maker that turns a parsed aggregate call into a node, and installs it as the
 * current factory or clears it again.
 */
#include "engine/sql/algebra/AggregateNodeFactory.h"

#include "engine/sql/nodes/QDBExprNodeAggregated.h"

namespace qdb {

TQDBAggregateNodeFactory AggregatedNodeMaker() {
  return [](TQDBDataOperator Operator, bool Distinct, TQDBExprNode::TNodePtr Argument) -> TQDBExprNode::TNodePtr {
    // Without an argument there is nothing to make distinct, so Distinct is not passed on.
    if (!Argument) return std::make_unique<TQDBExprNodeAggregated>(Operator);
    return std::make_unique<TQDBExprNodeAggregated>(Operator, Distinct, std::move(Argument));
  };
}

void RegisterAggregateNodeFactory() { SetAggregateNodeFactory(AggregatedNodeMaker()); }

void UnregisterAggregateNodeFactory() { SetAggregateNodeFactory(nullptr); }

}  // namespace qdb
