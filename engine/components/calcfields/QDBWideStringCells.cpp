/*
 * Hands out individually allocated strings under a mutex and keeps the process-wide pointer
 * through which callers reach the current list.
 */
#include "engine/components/calcfields/QDBWideStringCells.h"

#include "engine/foundation/memory/QDBException.h"

namespace qdb {

namespace {
// Not owned: SetCalcFieldWideStrings swaps the pointer and frees nothing.
TQDBWideStringCells* processCells = nullptr;
}  // namespace

std::u16string& TQDBWideStringCells::NewCell() {
  std::lock_guard<std::mutex> lock(FLock);
  FCells.push_back(std::make_unique<std::u16string>());
  // Growth of the vector moves only the unique_ptrs, so earlier references stay valid until
  // FreeAll.
  return *FCells.back();
}

int TQDBWideStringCells::Count() {
  std::lock_guard<std::mutex> lock(FLock);
  return int(FCells.size());
}

void TQDBWideStringCells::FreeAll() {
  std::lock_guard<std::mutex> lock(FLock);
  FCells.clear();
}

TQDBWideStringCells& CalcFieldWideStrings() {
  if (processCells == nullptr) throw EQDBException(20007, "Database Engine is not initialized");
  return *processCells;
}

void SetCalcFieldWideStrings(TQDBWideStringCells* Cells) { processCells = Cells; }

}  // namespace qdb
