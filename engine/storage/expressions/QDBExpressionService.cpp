/*
 * Holds one process-wide pointer to the registered service and forwards to it. The pointer is not
 * owned, so a service has to be unregistered before it is destroyed.
 */
#include "engine/storage/expressions/QDBExpressionService.h"

#include <atomic>

#include "engine/foundation/memory/QDBException.h"
#include "engine/foundation/memory/QDBOwnErrorCodes.h"

namespace qdb {
namespace {

std::atomic<TQDBExpressionService*> RegisteredService{nullptr};

}  // namespace

TQDBExpressionService* ExpressionService() { return RegisteredService.load(); }

void RegisterExpressionService(TQDBExpressionService* Service) { RegisteredService.store(Service); }

std::unique_ptr<TQDBBaseExpression> NewExpression() {
  // Loaded once, so that the test and the call use the same pointer even if another thread
  // registers a different one in between.
  TQDBExpressionService* service = ExpressionService();
  if (service == nullptr)
    throw EQDBException(OwnErrorCode::NoExpressionLayer,
                        "Expressions are not available: no expression layer is registered");
  return service->Create();
}

bool IsDefaultValueExpression(const TQDBVariant& Value) {
  TQDBExpressionService* service = ExpressionService();
  return service != nullptr && service->IsDefaultValueExpression(Value);
}

}  // namespace qdb
