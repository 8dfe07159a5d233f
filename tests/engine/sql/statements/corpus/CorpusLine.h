#pragma once
// The query corpus: one statement a line, run by us and by SQLite and compared.
//   STATEMENT [~> SQLITE FORM] [<- PARAMETER ROWS] [=> EXPECTED ROWS | !> EXPECTED ERROR]
// A statement runs once per parameter row ("1, 'a', null | 2, 'b', 3"), its ":name"
// parameters bound by position. SQLite runs the form after "~>" where the dialects
// differ (statements apart by "; ", the rows are the last one's), or the statement
// itself. "=>" gives our rows where SQLite has no such form ("1|x / 2|null", "-" for
// none), and SQLite does not run the line; "!>" gives the whole message our statement
// fails with. "file: " runs a line on a database file only (ROLLBACK undoes nothing on
// MEMORY). "--" starts a comment line.

#include <cstdint>
#include <string>
#include <vector>

namespace qdb::test {

struct TCorpusValue {
  std::string Text;
  bool IsText = false;
  bool IsNull = false;
};

struct TCorpusLine {
  int LineNo = 0;
  std::string Statement;
  std::string SqliteForm;
  bool HasExpected = false;
  std::vector<std::string> Expected;
  std::vector<std::vector<TCorpusValue>> ParamRows;
  std::string ExpectedError;
  bool FileOnly = false;

  // A query whose rows are compared; SELECT INTO is a statement.
  bool IsQuery() const;
  // INSERT, UPDATE and DELETE, whose counts of changed rows are compared.
  bool ChangesRows() const;
  // ORDER BY fixes the order of the whole result; otherwise rows compare as multisets.
  bool IsOrdered() const;
  // The statement for SQLite: text columns declared with the collator's collation.
  std::string SqliteText() const;
  // The parameters' names in the order they first stand.
  std::vector<std::string> ParamNames() const;
};

std::vector<TCorpusLine> ReadCorpus(const std::string& Path);

// One value as both sides are compared: numbers in one form, texts as they are.
std::string NormalisedValue(const std::string& Text);

}  // namespace qdb::test
