#pragma once
// An in-memory SQLite database that runs the corpus's statements beside ours: text
// columns compare by the engine's collator, registered as the collation "QDB".

#include <sqlite3.h>

#include <cstdint>
#include <string>
#include <vector>

#include "tests/engine/sql/statements/corpus/CorpusLine.h"

namespace qdb::test {

class TSqliteDatabase {
public:
  TSqliteDatabase();
  ~TSqliteDatabase();
  TSqliteDatabase(const TSqliteDatabase&) = delete;
  TSqliteDatabase& operator=(const TSqliteDatabase&) = delete;

  // Runs the statements of Text, each with Params bound by position; the last one's
  // rows (none for other statements) as normalised texts, and the rows it changed.
  std::vector<std::string> Run(const std::string& Text, const std::vector<TCorpusValue>& Params,
                               std::int64_t& Changes);

private:
  // Binds Params, steps Statement to its end and finalizes it; its rows.
  std::vector<std::string> Step(sqlite3_stmt* Statement, const std::vector<TCorpusValue>& Params);

  sqlite3* FDb = nullptr;
};

}  // namespace qdb::test
