/*
 * Keeps one process-wide factory pointer in an atomic, so a thread may replace it while another
 * makes a processor.
 */
#include "engine/components/query/QDBQueryProcessor.h"

#include <atomic>

#include "engine/foundation/memory/QDBException.h"
#include "engine/foundation/memory/QDBOwnErrorCodes.h"

namespace qdb {

namespace {

std::atomic<TQDBQueryProcessorFactory> RegisteredFactory{nullptr};

}  // namespace

void RegisterQueryProcessorFactory(TQDBQueryProcessorFactory Factory) { RegisteredFactory.store(Factory); }

TQDBQueryProcessorFactory QueryProcessorFactory() { return RegisteredFactory.load(); }

std::unique_ptr<TQDBQueryProcessor> CreateQueryProcessor(TQDBDataSet& Query) {
  // Loaded once into a local: the pointer tested is then the pointer called, even when nullptr is
  // registered in between.
  const TQDBQueryProcessorFactory factory = QueryProcessorFactory();
  if (factory == nullptr)
    throw EQDBException(OwnErrorCode::NoSQLLayer, "SQL is not available: no SQL layer is registered");
  return factory(Query);
}

}  // namespace qdb
