/*
 * Keeps one process-wide flag, false until set.
 */
#include "engine/storage/componentservices/QDBDesignMode.h"

#include <atomic>

namespace qdb {

namespace {
std::atomic<bool> designMode{false};
}

// Relaxed order covers the flag alone: seeing it set proves nothing about other writes.
bool EngineDesignMode() { return designMode.load(std::memory_order_relaxed); }

void SetEngineDesignMode(bool Value) { designMode.store(Value, std::memory_order_relaxed); }

}  // namespace qdb
