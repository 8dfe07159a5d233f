/*
 * Keeps one process-wide opener: registration swaps it, and OpenLastAutoincTable calls whichever
 * is current.
 */
#include "engine/sql/nodes/QDBLastAutoincTable.h"

#include <utility>

#include "engine/foundation/memory/QDBException.h"

namespace qdb {

namespace {

TQDBLastAutoincTableOpener& RegisteredOpener() {
  // A function-local static is built on first use, so the opener can be registered even during
  // another file's static initialisation.
  static TQDBLastAutoincTableOpener opener;
  return opener;
}

}  // namespace

TQDBLastAutoincTableOpener RegisterLastAutoincTableOpener(TQDBLastAutoincTableOpener Opener) {
  return std::exchange(RegisteredOpener(), std::move(Opener));
}

std::unique_ptr<TQDBLastAutoincTable> OpenLastAutoincTable(const std::string& SessionName,
                                                           const std::string& DatabaseName,
                                                           const std::string& TableName, bool InMemory) {
  const TQDBLastAutoincTableOpener& opener = RegisteredOpener();
  // Calling an empty std::function would throw std::bad_function_call; this test gives an engine
  // error instead.
  if (!opener) throw EQDBException(30058, "Not implemented yet");
  return opener(SessionName, DatabaseName, TableName, InMemory);
}

}  // namespace qdb
