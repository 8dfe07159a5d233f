#pragma once
// Makes the parser build aggregate calls (COUNT(*), COUNT, SUM, AVG, MIN, MAX) as
// TQDBExprNodeAggregated nodes. SELECT sets it while it parses the places that allow
// aggregates; without it the parser refuses them with its own error.

#include "engine/sql/expressions/QDBNodeFactories.h"

namespace qdb {

TQDBAggregateNodeFactory AggregatedNodeMaker();
// For the parsing thread until unregistered: the operator tests parse select lists directly.
void RegisterAggregateNodeFactory();
void UnregisterAggregateNodeFactory();

}  // namespace qdb
