#pragma once
// TSelectIntoTarget: the table SELECT INTO writes. The rows go into a table of a side
// name in the target's database (a database file when the target is named file.table),
// which takes the target's place only once every row is in: a statement that fails
// leaves the target as it was and drops the side table.

#include <string>

#include "engine/sql/statements/QDBSQLTableObjects.h"

namespace qdb {

class TQDBAO;
class TQDBDataSet;

class TSelectIntoTarget {
public:
  TSelectIntoTarget(TQDBDataSet& Query, const std::string& TableName, const std::string& DatabaseFileName,
                    bool InMemory);
  // Drops the side table when the target was not completed (errors ignored: the
  // statement's own error is on its way).
  ~TSelectIntoTarget();
  TSelectIntoTarget(const TSelectIntoTarget&) = delete;
  TSelectIntoTarget& operator=(const TSelectIntoTarget&) = delete;

  // Offers the side table to the root operator as its result table; it keeps it only
  // when it is the root of an IMMEDIATE statement.
  void HandToRoot(TQDBAO& Root, bool Immediate);
  // After execution: copies the root's rows into the side table unless the root wrote
  // them there itself, then puts the side table in the target's place. The root's
  // result is then the target. 10403 with the copy's log when rows were refused.
  void Complete(TQDBAO& Root);

private:
  void CopyRows(TQDBAO& Root);

  TQDBDataSet& FQuery;
  std::string FTableName;
  std::string FSideName;
  TQDBSQLTableObjects FObjects;
  bool FCompleted = false;
};

}  // namespace qdb
