// The query corpus (data/select-corpus.txt) run on the engine, over MEMORY and over a
// database file, and on SQLite over the same rows: the rows of every query agree (as
// multisets, or in order where ORDER BY fixes it), and so do the rows each INSERT
// changed; where the dialects differ the corpus holds the engine's expected rows.

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

#include "tests/engine/sql/statements/SelectFixture.h"

namespace qdb::test {
namespace {

struct CorpusLine {
  int Number;
  std::string Kind;
  std::string Text;
};

std::vector<CorpusLine> ReadCorpus() {
  std::ifstream file(std::string(QDB_TEST_DATA_DIR) + "/select-corpus.txt");
  std::vector<CorpusLine> lines;
  std::string line;
  for (int number = 1; std::getline(file, line); ++number) {
    if (line.empty() || line[0] == '#') continue;
    const auto bar = line.find('|');
    lines.push_back({number, line.substr(0, bar), line.substr(bar + 1)});
  }
  return lines;
}

// The part of Text before Separator, and after it in Rest.
std::string SplitAt(const std::string& Text, const std::string& Separator, std::string& Rest) {
  const auto at = Text.find(Separator);
  Rest = at == std::string::npos ? std::string() : Text.substr(at + Separator.size());
  return Text.substr(0, at);
}

std::vector<std::string> SplitRows(const std::string& Text) {
  std::vector<std::string> rows;
  if (Text.empty()) return rows;
  std::string::size_type start = 0;
  for (;;) {
    const auto end = Text.find(';', start);
    rows.push_back(Text.substr(start, end - start));
    if (end == std::string::npos) return rows;
    start = end + 1;
  }
}

class TSQLitePeer {
public:
  TSQLitePeer() { sqlite3_open(":memory:", &FDb); }
  ~TSQLitePeer() { sqlite3_close(FDb); }
  TSQLitePeer(const TSQLitePeer&) = delete;
  TSQLitePeer& operator=(const TSQLitePeer&) = delete;

  // The rows of Text as "1|null|x", and the rows the statement changed.
  std::vector<std::string> Run(const std::string& Text, int& Changes) {
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(FDb, Text.c_str(), -1, &statement, nullptr) != SQLITE_OK)
      throw std::runtime_error(sqlite3_errmsg(FDb));
    std::vector<std::string> rows;
    int result;
    while ((result = sqlite3_step(statement)) == SQLITE_ROW) {
      std::string row;
      for (int i = 0; i < sqlite3_column_count(statement); ++i) {
        const unsigned char* text = sqlite3_column_text(statement, i);
        row += (i ? "|" : "") + (text ? std::string(reinterpret_cast<const char*>(text)) : std::string("null"));
      }
      rows.push_back(row);
    }
    sqlite3_finalize(statement);
    if (result != SQLITE_DONE) throw std::runtime_error(sqlite3_errmsg(FDb));
    Changes = sqlite3_changes(FDb);
    return rows;
  }

private:
  sqlite3* FDb = nullptr;
};

class SelectCorpus : public SelectOnEveryDatabase {
protected:
  std::vector<std::string> Ours(const std::string& Text) {
    TResult result = Open(Text);
    return result.View ? ReadRows(*result.View) : std::vector<std::string>{};
  }
};

INSTANTIATE_TEST_SUITE_P(Places, SelectCorpus, ::testing::Values("MEMORY", "Book"));

TEST_P(SelectCorpus, RowsAgreeWithSQLite) {
  const std::vector<CorpusLine> corpus = ReadCorpus();
  ASSERT_FALSE(corpus.empty());
  TSQLitePeer sqlite;
  int changes = 0;
  for (const CorpusLine& line : corpus) {
    SCOPED_TRACE("line " + std::to_string(line.Number) + ": " + line.Text);
    if (line.Kind == "both") {
      auto processor = Run(line.Text);
      sqlite.Run(line.Text, changes);
      EXPECT_EQ(processor->RowsAffected(), changes);
    } else if (line.Kind == "run") {
      Run(line.Text);
    } else if (line.Kind == "same" || line.Kind == "ordered") {
      std::vector<std::string> ours = Ours(line.Text);
      std::vector<std::string> theirs = sqlite.Run(line.Text, changes);
      if (line.Kind == "same") {
        std::sort(ours.begin(), ours.end());
        std::sort(theirs.begin(), theirs.end());
      }
      EXPECT_EQ(ours, theirs);
    } else if (line.Kind == "pair") {
      std::string theirs;
      const std::string ours = SplitAt(line.Text, " ## ", theirs);
      EXPECT_EQ(Ours(ours), sqlite.Run(theirs, changes));
    } else if (line.Kind == "ours") {
      std::string expected;
      const std::string text = SplitAt(line.Text, " => ", expected);
      EXPECT_EQ(Ours(text), SplitRows(expected));
    } else {
      ADD_FAILURE() << "unknown kind " << line.Kind;
    }
  }
  for (const char* table : {"emp", "dept", "top_paid"}) Run(std::string("DROP TABLE ") + table);
}

}  // namespace
}  // namespace qdb::test
