#pragma once
// The expression service of the SQL layer: the storage engine makes its expressions
// and asks about column defaults through it. Registering it also registers the table
// opener of LASTAUTOINC (QDBLastAutoincTableComponent.h). A program (and every test
// program that parses) registers it once after initialising the engine and takes it
// away at the end; nothing is registered by a static initialiser, which a static
// library may drop.

#include "engine/storage/expressions/QDBExpressionService.h"

namespace qdb {

class TQDBSQLExpressionService : public TQDBExpressionService {
public:
  std::unique_ptr<TQDBBaseExpression> Create() override;
  // A non-empty text that parses as one whole value expression, names no field, and
  // whose value differs from the text itself (a function call, a sum, NULL, ...).
  // Errors of the evaluation pass on.
  bool IsDefaultValueExpression(const TQDBVariant& Value) override;
};

void RegisterSQLExpressionService();
void UnregisterSQLExpressionService();

}  // namespace qdb
