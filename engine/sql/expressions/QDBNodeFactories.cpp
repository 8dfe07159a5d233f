/*
 * Keeps one subquery factory and one aggregate factory per thread, empty until set, so parsers on
 * different threads do not disturb each other.
 */
#include "engine/sql/expressions/QDBNodeFactories.h"

namespace qdb {
namespace {

TQDBSubqueryNodeFactory& SubqueryFactorySlot() {
  thread_local TQDBSubqueryNodeFactory factory;
  return factory;
}

TQDBAggregateNodeFactory& AggregateFactorySlot() {
  thread_local TQDBAggregateNodeFactory factory;
  return factory;
}

}  // namespace

void SetSubqueryNodeFactory(TQDBSubqueryNodeFactory Factory) { SubqueryFactorySlot() = std::move(Factory); }
void SetAggregateNodeFactory(TQDBAggregateNodeFactory Factory) { AggregateFactorySlot() = std::move(Factory); }
// Returns the slot itself: a later Set changes what this reference sees, so restoring a factory
// needs a copy.
const TQDBSubqueryNodeFactory& SubqueryNodeFactory() { return SubqueryFactorySlot(); }
const TQDBAggregateNodeFactory& AggregateNodeFactory() { return AggregateFactorySlot(); }

}  // namespace qdb
