#pragma once
// TQDBLastAutoincTable: what LASTAUTOINC needs of the table component: a table opened
// read-only for the node's lifetime, its columns' declared types and the last value an
// autoincrement column gave. The nodes sit below the table component, so the SQL layer
// registers the opener with its expression service (QDBSQLExpressionService.h).

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "engine/foundation/types/QDBFieldTypes.h"

namespace qdb {

class TQDBLastAutoincTable {
public:
  virtual ~TQDBLastAutoincTable() = default;
  // The declared type of the column (its name compared regardless of case), or
  // aftUnknown when the table has no such column.
  virtual TQDBAdvancedFieldType FindColumnType(const std::string& ColumnName) = 0;
  virtual std::int64_t LastAutoincValue(const std::string& ColumnName) = 0;
};

// Opens a table read-only; the table closes when the object goes. Errors of opening
// (a missing table or database) pass through as the opener raises them.
using TQDBLastAutoincTableOpener = std::function<std::unique_ptr<TQDBLastAutoincTable>(
    const std::string& SessionName, const std::string& DatabaseName, const std::string& TableName, bool InMemory)>;

// Replaces the opener and returns the one before, so that a stand-in can put it back;
// an empty one removes it.
TQDBLastAutoincTableOpener RegisterLastAutoincTableOpener(TQDBLastAutoincTableOpener Opener);
// The table, through the registered opener. 30058 "Not implemented yet" without one (a program
// that never registered the SQL layer).
std::unique_ptr<TQDBLastAutoincTable> OpenLastAutoincTable(const std::string& SessionName,
                                                           const std::string& DatabaseName,
                                                           const std::string& TableName, bool InMemory);

}  // namespace qdb
