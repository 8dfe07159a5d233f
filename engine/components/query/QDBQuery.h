#pragma once
// TQDBQuery: the engine dataset whose records come from an SQL text. It keeps the
// text's lines and the parameters read from it, makes an SQL processor for the text
// (prepared), copies the parameters into the processor and either opens (the cursor
// of the statement run last becomes the query's cursor, read and, when the result is
// live, edited like a table's) or executes it (with a count of the rows changed).
//
// The query holds its database by flag 1 while prepared by Prepare, by flag 2 while
// ExecSQL runs and by flag 0 while open; when the last of them goes, the processor
// goes with it. Opening an unprepared query prepares it for as long as it is open.
// Every open runs the text again: a close lets go of the processor's cursor, and the
// statement the processor keeps for the next run then holds no table lock or cursor.
//
// A master data source supplies the values of the parameters no caller bound, by
// field name; the query runs again whenever the master moves to another record.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/components/datasets/QDBDataSet.h"
#include "engine/components/query/QDBQueryDataLink.h"
#include "platform/data/Params.h"
#include "platform/rtl/StringList.h"

namespace qdb {

class TQDBQueryProcessor;

class TQDBQuery : public TQDBDataSet {
public:
  static constexpr int kPreparedDBFlag = 1;
  static constexpr int kExecSQLDBFlag = 2;

  explicit TQDBQuery(plat::TComponent* AOwner = nullptr);
  ~TQDBQuery() override;

  bool IsQuery() const override { return true; }

  // The SQL lines. Each change of the list (one per assignment or SetText) closes and
  // unprepares the query and reads the parameters again.
  plat::TStrings& SQL() { return FSQL; }
  // A list of the same text leaves the query as it is, an open one open.
  void SetSQL(const plat::TStrings& Value);
  // The text with every parameter reference replaced by "?".
  const std::string& Text() const { return FText; }

  plat::TParams& Params() { return FParams; }
  // Each parameter takes the value of Value's parameter of its name.
  void SetParams(const plat::TParams& Value) { FParams.AssignValues(Value); }
  // The framework's "Parameter '%s' not found" for a name no parameter carries.
  plat::TParam& ParamByName(const std::string& Name) { return FParams.ParamByName(Name); }
  int ParamCount() const { return FParams.Count(); }
  // On (the default): the parameters are read from the text on every change.
  bool ParamCheck() const { return FParamCheck; }
  void SetParamCheck(bool Value) { FParamCheck = Value; }
  // Ask for an editable result (off by default).
  bool RequestLive() const { return FRequestLive; }
  void SetRequestLive(bool Value) { FRequestLive = Value; }

  bool Prepared() const { return FPrepared; }
  void SetPrepared(bool Value);
  // 30142 "No SQL statement available" for an SQL list without lines, 30141 on an open
  // query; a processor that refuses the text is freed and its error passes on.
  void Prepare();
  // An open query is closed first.
  void UnPrepare();
  // Runs the text on an inactive query; 20034 "No SQL statement available" for an SQL
  // list without lines. The flag it holds goes on every path.
  void ExecSQL();
  // -1 after a prepare; the count of the last run while prepared; once unprepared,
  // the count of a last run that gave no cursor.
  std::int32_t RowsAffected() const;
  // The processor while prepared.
  TQDBQueryProcessor* StmtHandle() const { return FStmtHandle.get(); }

  plat::TDataSource* DataSource() const { return FDataLink.DataSource(); }
  // A data source that leads back to this query raises "Circular datalinks are not
  // allowed".
  void SetDataSource(plat::TDataSource* Value);
  plat::TDataSource* GetDataSource() const override { return FDataLink.DataSource(); }
  // Per parameter, the master's field of its name (and this query's, when it has one).
  void GetDetailLinkFields(std::vector<plat::TField*>& MasterFields, std::vector<plat::TField*>& DetailFields);

  // Closes, then unprepares.
  void Disconnect() override;
  // When the flag leaving empties the set, the query is unprepared first.
  void SetDBFlag(int Flag, bool Value) override;

  // Provider support.
  void PSExecute() { ExecSQL(); }
  plat::TParams& PSGetParams() { return FParams; }
  // Parameters given become a copy of them; the query is closed.
  void PSSetParams(const plat::TParams& AParams);
  // A non-empty text becomes the SQL text.
  void PSSetCommandText(const std::string& CommandText);
  // The framework's SQL routines that read these from the text are not there.
  std::string PSGetTableName() const { return {}; }
  std::unique_ptr<plat::TIndexDef> PSGetDefaultOrder() const { return nullptr; }

  // For the data link: closes and opens again while the master is open and not
  // editing a key, with the controls disabled meanwhile.
  void ReopenForMaster();

protected:
  // The database's SilentMode is on for the time of the call.
  TQDBCursor* CreateHandle() override;
  // The processor's cursor is let go: the next open runs the text again. A close
  // inside ApplyProjection keeps it for the open that follows.
  void DestroyHandle() override;
  // A read-only result is run again; a live one is refreshed as a table is.
  void InternalRefresh() override;

private:
  void SQLTextChanged();
  // The SQL lines, each ended by CR LF.
  std::string SQLText() const;
  void SetPreparedState(bool Prepare);
  TQDBCursor* GetStatementCursor(bool Open);
  void BindMasterParams();
  TQDBCursor* ExecuteStatement(bool Open);
  void CopyParamsToProcessor();
  // The processor's parameters are those of FParams, by name and order.
  bool ProcessorHoldsParamNames() const;

  std::unique_ptr<TQDBQueryProcessor> FStmtHandle;
  // The names of the parameters the processor holds, as the query last gave them.
  std::vector<std::string> FProcessorParamNames;
  plat::TStringList FSQL;
  bool FPrepared = false;
  plat::TParams FParams;
  std::string FText;
  TQDBQueryDataLink FDataLink;
  std::int32_t FRowsAffected = -1;
  // The processor has run since it was made: its count is the query's.
  bool FProcessorRan = false;
  bool FRequestLive = false;
  bool FParamCheck = true;
  // The last run gave no cursor, so its count survives the unprepare.
  bool FCheckRowsAffected = false;
};

}  // namespace qdb
