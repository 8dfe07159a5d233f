#pragma once
// TQDBSQLProcessor: runs the SQL text of one query dataset. The text is cut into
// commands once; then each command becomes its statement object (parsed as it is
// made) and runs at once, before the next one is parsed: a table one statement creates
// can be used by the next, and an error leaves the statements before it in effect.
// Rows changed by the statements of a run are summed; the result cursor is that of
// the statement run last.
//
// A text of one statement whose parameters stand only for values (CanRunAgain) is
// parsed once: the next run of the same text gives the kept tokens the new values and
// runs the statement again, as long as each value keeps its type and nullness, the
// result is asked for as live as before and the statement's table kept its definition
// (else the text is scanned and parsed anew). Once the caller is done with a result
// (ReleaseResult), and after a run that failed, a kept statement lets its table go
// until the next run; any other statement is freed with its result.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "engine/components/query/QDBQueryProcessor.h"
#include "engine/sql/lexer/QDBSQLParams.h"

namespace qdb {

class TQDBCursor;
class TQDBDataSet;
class TQDBLexer;
class TQDBSQLCommand;

class TQDBSQLProcessor : public TQDBQueryProcessor {
public:
  // Query owns the processor and outlives it.
  explicit TQDBSQLProcessor(TQDBDataSet& Query);
  ~TQDBSQLProcessor() override;
  TQDBSQLProcessor(const TQDBSQLProcessor&) = delete;
  TQDBSQLProcessor& operator=(const TQDBSQLProcessor&) = delete;

  // Stores the text; nothing is parsed. The same text again keeps what was parsed.
  void PrepareStatement(std::u16string_view SQLText) override;
  // Runs the whole text: the result cursor of the statement run last, on its first
  // row, or nullptr when that statement yields none. The cursor lives until the next
  // run, ReleaseResult or the processor's end; a run that fails or gives no cursor
  // releases what it kept at once. 30145 "Blank SQL command" for a text without commands.
  TQDBCursor* OpenQuery() override;
  // Runs the whole text; no cursor is handed out, so the run releases what it kept at
  // once, whatever its end.
  void ExecuteQuery() override;
  void ReleaseResult() override;
  void ClearCommands();
  // Moves Lexer to its next command and makes its statement; false when there is none.
  bool ParseNextCommand(TQDBLexer& Lexer);

  // The result of the last cursor statement may not be edited.
  bool ReadOnly() const override { return FReadOnly; }
  bool RequestLive() const { return FRequestLive; }
  void SetRequestLive(bool Value) override { FRequestLive = Value; }
  // Kept for the caller: statements read the query's own InMemory.
  bool InMemory() const { return FInMemory; }
  void SetInMemory(bool Value) override { FInMemory = Value; }
  // The sum over the statements of the last run that completed.
  std::int64_t RowsAffected() const override { return FRowsAffected; }
  TQDBSQLParams& SQLParams() { return FSQLParams; }
  void ClearParams() override { FSQLParams.Clear(); }
  TQDBVariant& AddParam(const std::u16string& Name) override;
  TQDBVariant& ParamValue(std::int32_t Index) override { return FSQLParams.Items(Index); }

private:
  // Gives the kept statement the current parameter values; false when there is none
  // that can run again on them.
  bool RebindKeptStatement();
  // The kept statement on the current values, else every statement of the text.
  void RunText();
  void RunStatement();
  // The statement object of the lexer's current command, parsed.
  std::unique_ptr<TQDBSQLCommand> CreateStatement(TQDBLexer& Lexer);
  // A query expression, which must use every token of its command (20260).
  std::unique_ptr<TQDBSQLCommand> CreateQuery(TQDBLexer& Lexer);

  TQDBDataSet& FQuery;
  bool FReadOnly = false;
  bool FRequestLive = false;
  bool FInMemory = false;
  std::int64_t FRowsAffected = 0;
  std::unique_ptr<TQDBLexer> FLex;
  std::u16string FSqlText;
  TQDBSQLParams FSQLParams;
  // The statement parsed last; none when its parsing failed.
  std::unique_ptr<TQDBSQLCommand> FStatement;
  // FStatement is the whole text parsed and may run again on new values.
  bool FStatementKept = false;
  // The RequestLive FStatement was run with: the tree it built depends on it.
  bool FKeptRequestLive = false;
};

// The processor the query component makes; it adds nothing.
class TQDBLocalSQLProcessor : public TQDBSQLProcessor {
public:
  using TQDBSQLProcessor::TQDBSQLProcessor;
};

// The query component makes its processors through the factory these register (once
// the engine has started) and take away.
void RegisterSQLProcessorFactory();
void UnregisterSQLProcessorFactory();

}  // namespace qdb
