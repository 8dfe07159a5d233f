#include "engine/sql/operators/QDBAO.h"

#include "engine/foundation/memory/QDBException.h"
#include "engine/sql/expressions/QDBExpression.h"

namespace qdb {

void TQDBAO::SetFilter(std::unique_ptr<TQDBExpression>) { throw EQDBException(30499, "Operator cannot take a filter"); }

}  // namespace qdb
