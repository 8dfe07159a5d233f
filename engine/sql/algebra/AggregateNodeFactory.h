#pragma once
// Makes the parser build aggregate calls (COUNT(*), COUNT, SUM, AVG, MIN, MAX) as
// TQDBExprNodeAggregated nodes. SELECT execution registers it; without it the parser
// refuses aggregates with its own error.

namespace qdb {

void RegisterAggregateNodeFactory();
void UnregisterAggregateNodeFactory();

}  // namespace qdb
