#pragma once
// TQDBLastAutoincTable: what LASTAUTOINC needs of the table component: a table opened
// read-only for the node's lifetime, its columns' declared types and the last value an
// autoincrement column gave. The table component registers the opener at start-up.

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

// Replaces the opener; an empty one removes it.
void RegisterLastAutoincTableOpener(TQDBLastAutoincTableOpener Opener);
// The table, through the registered opener. 30058 "Not implemented yet" without one.
std::unique_ptr<TQDBLastAutoincTable> OpenLastAutoincTable(const std::string& SessionName,
                                                           const std::string& DatabaseName,
                                                           const std::string& TableName, bool InMemory);

}  // namespace qdb
