#pragma once
// The statements' fuzz target: the bytes, read as UTF-8 text, run as SQL statements
// through the processor on a small MEMORY database (see StatementFuzzTarget.cpp).

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "platform/rtl/StringList.h"

namespace qdb::test {

class TQueryDouble;

class TStatementFuzzer {
public:
  // Needs the engine started and the expression service registered.
  TStatementFuzzer();
  ~TStatementFuzzer();
  TStatementFuzzer(const TStatementFuzzer&) = delete;
  TStatementFuzzer& operator=(const TStatementFuzzer&) = delete;

  // Runs one input on the start-up tables made afresh. Engine and framework errors
  // are expected answers; any other exception passes on. Returns what the input left
  // behind that no statement may leave (an open transaction aside): temporary tables
  // of the statements' machinery, or a table that cannot be dropped. Empty when none.
  std::string Run(const std::uint8_t* Data, std::size_t Size);

private:
  void MakeStartUpTables();
  // Drops every MEMORY table made since the fuzzer was; what refuses is reported.
  std::string DropTablesMadeHere();

  std::unique_ptr<TQueryDouble> FQuery;
  // The tables others keep in MEMORY (a test program shares it).
  plat::TStringList FTablesBefore;
};

}  // namespace qdb::test
