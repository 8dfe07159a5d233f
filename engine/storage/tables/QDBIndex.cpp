/*
 * Base part of an index object: it keeps a private copy of the definition.
 */
#include "engine/storage/tables/QDBIndex.h"

#include "engine/storage/catalog/QDBIndexDef.h"

namespace qdb {

TQDBIndex::TQDBIndex(TQDBBaseIndexManager& IndexManager) : FIndexManager(IndexManager) {}

TQDBIndex::~TQDBIndex() = default;

void TQDBIndex::CreateIndex(TQDBCursor&, TQDBIndexDef& aIndexDef) {
  // Replacing the held copy here would free the very object that aIndexDef refers to.
  if (&aIndexDef == FIndexDef.get()) return;
  auto copy = std::make_unique<TQDBIndexDef>();
  copy->Assign(aIndexDef);
  FIndexDef = std::move(copy);
}

void TQDBIndex::OpenIndex(const TQDBIndexDef& aIndexDef) {
  auto copy = std::make_unique<TQDBIndexDef>();
  copy->Assign(aIndexDef);
  FIndexDef = std::move(copy);
}

}  // namespace qdb
