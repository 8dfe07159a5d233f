#pragma once
// The statements' fuzz target: the bytes, read as UTF-8 text, run as a script of SQL
// statements through the processor on a small database, MEMORY or a database file
// (see StatementFuzzTarget.cpp).

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "platform/rtl/StringList.h"

namespace qdb::test {

class TQueryDouble;

class TStatementFuzzer {
public:
  // Needs the engine started and the expression service registered. DatabaseName is
  // "MEMORY" or the name of an open database component.
  explicit TStatementFuzzer(const std::string& DatabaseName = "MEMORY");
  ~TStatementFuzzer();
  TStatementFuzzer(const TStatementFuzzer&) = delete;
  TStatementFuzzer& operator=(const TStatementFuzzer&) = delete;

  // Runs one input on the start-up tables made afresh: its statements one by one, each
  // with its own processor, so that one refused leaves the next to run on what the
  // earlier ones did. Engine and framework errors are expected answers; any other
  // exception passes on. Returns what the input left
  // behind that no statement may leave (an open transaction aside): temporary tables
  // of the statements' machinery, or a table that cannot be dropped. Empty when none.
  std::string Run(const std::uint8_t* Data, std::size_t Size);

private:
  void MakeStartUpTables();
  void RunStatement(const std::u16string& Statement, bool RequestLive);
  // Drops every table made since the fuzzer was; what refuses is reported.
  std::string DropTablesMadeHere();

  std::string FDatabaseName;
  std::unique_ptr<TQueryDouble> FQuery;
  // The tables others keep in the database (a test program shares MEMORY).
  plat::TStringList FTablesBefore;
};

}  // namespace qdb::test
