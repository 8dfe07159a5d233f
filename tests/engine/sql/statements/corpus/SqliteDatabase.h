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

  // Runs Text with Params bound by position; its rows (none for other statements)
  // as normalised texts, and the rows it changed.
  std::vector<std::string> Run(const std::string& Text, const std::vector<TCorpusValue>& Params,
                               std::int64_t& Changes);

private:
  sqlite3* FDb = nullptr;
};

}  // namespace qdb::test
