/*
 * Keeps one table open read-only and answers two questions about its columns: the declared type
 * and the last autoincrement value. Callers go through the static Open, which
 * RegisterSQLExpressionService registers as a function pointer. The constructor opens the table,
 * so both lookups can rely on an open one.
 */
#include "engine/sql/expressions/QDBLastAutoincTableComponent.h"

#include "engine/components/definitions/QDBAdvFieldDefs.h"
#include "engine/components/table/QDBTable.h"

namespace qdb {

// When Open throws, this object's destructor does not run, but the already built FTable member is
// still destroyed, so the table component does not leak.
TQDBLastAutoincTableComponent::TQDBLastAutoincTableComponent(const std::string& SessionName,
                                                             const std::string& DatabaseName,
                                                             const std::string& TableName, bool InMemory)
    : FTable(std::make_unique<TQDBTable>()) {
  FTable->SetSessionName(SessionName);
  FTable->SetTableName(TableName);
  // The database first: naming it sets the in-memory flag anew.
  FTable->SetDatabaseName(DatabaseName);
  FTable->SetInMemory(InMemory);
  FTable->SetReadOnly(true);
  FTable->Open();
}

// Defined here because the header only declares TQDBTable, and unique_ptr needs the complete type
// to delete it.
TQDBLastAutoincTableComponent::~TQDBLastAutoincTableComponent() = default;

TQDBAdvancedFieldType TQDBLastAutoincTableComponent::FindColumnType(const std::string& ColumnName) {
  const TQDBAdvFieldDef* column = FTable->AdvFieldDefs().Find(ColumnName);
  return column == nullptr ? aftUnknown : column->DataType;
}

std::int64_t TQDBLastAutoincTableComponent::LastAutoincValue(const std::string& ColumnName) {
  return FTable->LastAutoincValue(ColumnName);
}

std::unique_ptr<TQDBLastAutoincTable> TQDBLastAutoincTableComponent::Open(const std::string& SessionName,
                                                                          const std::string& DatabaseName,
                                                                          const std::string& TableName, bool InMemory) {
  return std::make_unique<TQDBLastAutoincTableComponent>(SessionName, DatabaseName, TableName, InMemory);
}

}  // namespace qdb
