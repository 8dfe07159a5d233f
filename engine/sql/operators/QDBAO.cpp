/*
 * The default refuses every filter and frees it; an operator accepts one by overriding SetFilter.
 */
#include "engine/sql/operators/QDBAO.h"

#include "engine/foundation/memory/QDBException.h"
#include "engine/storage/expressions/QDBBaseExpression.h"

namespace qdb {

void TQDBAO::SetFilter(std::unique_ptr<TQDBBaseExpression>) { throw EQDBException(30499, "Operator cannot take a filter"); }

}  // namespace qdb
