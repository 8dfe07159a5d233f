#pragma once
// TQDBQueryProcessor: what the query component needs of the SQL processor that runs
// its text. The SQL layer lies above the components, so it registers the factory that
// makes its processors once the engine has started (as it registers its expression
// service); nothing is registered by a static initialiser, which a static library may
// drop.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace qdb {

class TQDBCursor;
class TQDBDataSet;
class TQDBVariant;

class TQDBQueryProcessor {
public:
  virtual ~TQDBQueryProcessor() = default;

  // Stores the text; nothing is parsed.
  virtual void PrepareStatement(std::u16string_view SQLText) = 0;
  // Runs the whole text: the result cursor of the statement run last (the processor
  // owns it until it runs again or ends), or nullptr when that statement yields none.
  virtual TQDBCursor* OpenQuery() = 0;
  virtual void ExecuteQuery() = 0;
  // The caller is done with the cursor of the last run: what the processor keeps for
  // the next run holds no table lock and no open cursor from here on.
  virtual void ReleaseResult() = 0;
  // The result of the last run may not be edited.
  virtual bool ReadOnly() const = 0;
  virtual void SetRequestLive(bool Value) = 0;
  virtual void SetInMemory(bool Value) = 0;
  // Rows changed by the statements of the last run.
  virtual std::int64_t RowsAffected() const = 0;

  // The parameter values the text is run with, in order ("?" binds by position).
  virtual void ClearParams() = 0;
  // A new null value of type bftUnknown under Name, appended for the caller to fill.
  virtual TQDBVariant& AddParam(const std::u16string& Name) = 0;
  // The value added at Index (from 0), to be filled again for the next run.
  virtual TQDBVariant& ParamValue(std::int32_t Index) = 0;
};

// Makes the processor of Query, which owns it and outlives it.
using TQDBQueryProcessorFactory = std::unique_ptr<TQDBQueryProcessor> (*)(TQDBDataSet& Query);

// nullptr takes the factory away.
void RegisterQueryProcessorFactory(TQDBQueryProcessorFactory Factory);
TQDBQueryProcessorFactory QueryProcessorFactory();
// A processor from the registered factory; 30608 when none is registered.
std::unique_ptr<TQDBQueryProcessor> CreateQueryProcessor(TQDBDataSet& Query);

}  // namespace qdb
