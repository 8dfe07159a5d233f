#pragma once
// TQDBDDLTableManipulation: the base of the table definition statements. It reads
// column definitions and index clauses, and turns them into the table component's
// engine definitions.

#include <string>
#include <vector>

#include "engine/sql/statements/QDBSQLCommand.h"
#include "engine/sql/statements/QDBSQLFieldDef.h"
#include "engine/sql/statements/QDBSQLTableObjects.h"

namespace qdb {

class TQDBDDLTableManipulation : public TQDBSQLCommand {
public:
  const TQDBSQLTableName& Table() const { return FTable; }
  const TSQLFieldDefs& SQLFieldDefs() const { return FSQLFieldDefs; }
  const std::vector<TQDBSQLIndex>& Indexes() const { return FIndexes; }

protected:
  using TQDBSQLCommand::TQDBSQLCommand;

  // The closing check: 30246 names the token after the current one, if any.
  void Parse() override;
  void ParseTableReference();

  // "(" column definitions and table-level index items ")"; the ")" stays current.
  void ParseColumnDefinitions();
  void ParseFieldType(TSQLFieldDef& Field);
  void ParseAutoincOptions(TSQLFieldDef& Field);
  // One column option from the current token; false when the option leaves the token
  // after it current, true when the caller is to pass on to the next token.
  bool ParseColumnOption(TSQLFieldDef& Field);
  void ParseNullability(TSQLFieldDef& Field);
  // True when the default was a keyword or a quoted text (its token stays current).
  bool ParseDefaultValue(TSQLFieldDef& Field);
  // MINVALUE or MAXVALUE [sign] number, or a quoted value; NOMINVALUE, NOMAXVALUE.
  void ParseBound(bool& Given, TQDBVariant& Value);
  void ParsePrimaryKeyColumn(const TSQLFieldDef& Field);
  void ParseUniqueColumn(const TSQLFieldDef& Field);
  void ParsePrimaryKeyClause();
  void ParseIndexClause();
  void ParseIndexColumns(TQDBSQLIndex& Index);
  void ParseIndexColumn(TQDBSQLIndex& Index);
  std::int64_t ReadIntegerOption();

  // The table component of the statement's table (and the database component of its
  // file); with column definitions its engine field definitions are those.
  TQDBSQLTableObjects CreateTableComponent(bool WithColumnDefinitions);
  // The index clauses become the table's engine index definitions.
  void ApplyIndexClauses(TQDBTable& Table) const;

  TQDBSQLTableName FTable;
  TSQLFieldDefs FSQLFieldDefs;
  std::vector<TQDBSQLIndex> FIndexes;
};

}  // namespace qdb
