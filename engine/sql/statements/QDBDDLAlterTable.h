#pragma once
// ALTER TABLE table ADD (definitions) | MODIFY (definitions) | DROP [COLUMN] names |
// DROP (names) | RENAME [COLUMN] old TO new | RENAME TO name, and RENAME [TABLE] table
// TO name. Tokens left after the action are refused. Adding, dropping and changing
// columns rebuild the table through its restructure, which leaves the old table as it
// was when it fails.

#include <string>
#include <utility>
#include <vector>

#include "engine/sql/statements/QDBDDLTableManipulation.h"

namespace qdb {

enum TAlterType { atAdd, atDrop, atModify, atRenameColumn, atRenameTable };

class TQDBDDLAlterTable : public TQDBDDLTableManipulation {
public:
  void ExecSQL(TQDBDataSet& Query, bool IsRoot, bool RequestLive, bool& ReadOnly, TQDBAO* ParentQueryAO,
               TQDBCursor* ParentCursor) override;
  TAlterType AlterType() const { return FAlterType; }
  const std::vector<std::string>& DropColumnNames() const { return FDropColumnNames; }
  // Old and new names.
  const std::vector<std::pair<std::string, std::string>>& RenamedColumns() const { return FRenamedColumns; }
  const std::string& NewTableName() const { return FNewTableName; }

protected:
  friend class TQDBSQLCommand;
  using TQDBDDLTableManipulation::TQDBDDLTableManipulation;
  // From TABLE.
  void Parse() override;
  // Past the last token of the action: any token left raises 30246.
  void CheckNothingLeft();

  TAlterType FAlterType = atAdd;
  std::string FNewTableName;

private:
  void ParseAlterAction();
  void ParseDropColumns();
  void ParseRename();
  // ADD, DROP and MODIFY: the new layout from the table's own, then the restructure.
  void Restructure(TQDBTable& Table);

  std::vector<std::string> FDropColumnNames;
  std::vector<std::pair<std::string, std::string>> FRenamedColumns;
};

class TQDBDDLRenameTable : public TQDBDDLAlterTable {
protected:
  friend class TQDBSQLCommand;
  using TQDBDDLAlterTable::TQDBDDLAlterTable;
  // From the token after RENAME [TABLE]: table TO name.
  void Parse() override;
};

}  // namespace qdb
