#include "engine/storage/expressions/QDBExpressionService.h"

#include <atomic>

namespace qdb {
namespace {

std::atomic<TQDBExpressionService*> RegisteredService{nullptr};

}  // namespace

TQDBExpressionService* ExpressionService() { return RegisteredService.load(); }

void RegisterExpressionService(TQDBExpressionService* Service) { RegisteredService.store(Service); }

bool IsDefaultValueExpression(const TQDBVariant& Value) {
  TQDBExpressionService* service = ExpressionService();
  return service != nullptr && service->IsDefaultValueExpression(Value);
}

}  // namespace qdb
