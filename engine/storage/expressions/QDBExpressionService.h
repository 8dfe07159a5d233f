#pragma once
// The expression layer's services that the storage engine calls: making an empty
// expression and telling whether a column default is an expression. The expression
// layer registers its service at start-up; with none registered no default is an
// expression and none can be made.

#include <memory>

#include "engine/storage/expressions/QDBBaseExpression.h"

namespace qdb {

class TQDBVariant;

class TQDBExpressionService {
public:
  virtual ~TQDBExpressionService() = default;

  // A new expression without a root node.
  virtual std::unique_ptr<TQDBBaseExpression> Create() = 0;
  // True when Value is a non-empty, non-null character value whose text parses as a
  // default-value expression that names no field and yields a value whose text differs
  // from Value's text.
  virtual bool IsDefaultValueExpression(const TQDBVariant& Value) = 0;
};

// The registered service, or nullptr. Registering nullptr takes it away again.
TQDBExpressionService* ExpressionService();
void RegisterExpressionService(TQDBExpressionService* Service);

// A new expression of the registered service: without one, 30609 "Expressions are not
// available: no expression layer is registered" (filter texts, Locate, Lookup and the
// any-record test need one).
std::unique_ptr<TQDBBaseExpression> NewExpression();

// False without a registered service.
bool IsDefaultValueExpression(const TQDBVariant& Value);

}  // namespace qdb
