#pragma once
// TQDBLastAutoincTableComponent: the table LASTAUTOINC reads, as a table component
// opened read-only for the node's lifetime. RegisterSQLExpressionService registers its
// opener, so that every program that parses SQL can evaluate LASTAUTOINC.

#include <memory>
#include <string>

#include "engine/sql/nodes/QDBLastAutoincTable.h"

namespace qdb {

class TQDBTable;

class TQDBLastAutoincTableComponent : public TQDBLastAutoincTable {
 public:
  // Opens the table; errors of opening (a missing table or database) pass through.
  TQDBLastAutoincTableComponent(const std::string& SessionName, const std::string& DatabaseName,
                                const std::string& TableName, bool InMemory);
  ~TQDBLastAutoincTableComponent() override;

  TQDBAdvancedFieldType FindColumnType(const std::string& ColumnName) override;
  std::int64_t LastAutoincValue(const std::string& ColumnName) override;

  static std::unique_ptr<TQDBLastAutoincTable> Open(const std::string& SessionName, const std::string& DatabaseName,
                                                    const std::string& TableName, bool InMemory);

 private:
  std::unique_ptr<TQDBTable> FTable;
};

}  // namespace qdb
