/*
 * Turns the corpus text into TCorpusLine records and sorts statements into kinds for the test that
 * runs them. ReadCorpus cuts the optional parts off the end of a line one after another, so what
 * remains is the bare statement, and the predicates then judge that statement by its upper-case
 * keywords alone. NormalisedValue gives values from both databases one spelling, so that rows can
 * be compared as plain strings.
 */
#include "tests/engine/sql/statements/corpus/CorpusLine.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <regex>
#include <stdexcept>

namespace qdb::test {
namespace {

// Strips spaces only: a tab or carriage return stays in the text. A text of nothing but spaces
// gives an empty one.
std::string Trimmed(const std::string& Text) {
  const std::size_t first = Text.find_first_not_of(' ');
  if (first == std::string::npos) return {};
  return Text.substr(first, Text.find_last_not_of(' ') - first + 1);
}

// Cuts Line at Marker: what follows goes to Tail (trimmed); false without the marker.
bool CutAt(std::string& Line, const std::string& Marker, std::string& Tail) {
  // The first occurrence counts, even inside a quoted text, so a statement must not contain a
  // marker with its spaces.
  const std::size_t at = Line.find(Marker);
  if (at == std::string::npos) return false;
  Tail = Trimmed(Line.substr(at + Marker.size()));
  Line = Trimmed(Line.substr(0, at));
  return true;
}

// Gives at least one part: an empty Text yields a single empty string. "1|x / 2|null" split at " /
// " gives "1|x" and "2|null".
std::vector<std::string> Split(const std::string& Text, const std::string& Separator) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  for (std::size_t at; (at = Text.find(Separator, start)) != std::string::npos; start = at + Separator.size())
    parts.push_back(Trimmed(Text.substr(start, at - start)));
  parts.push_back(Trimmed(Text.substr(start)));
  return parts;
}

// Only the bare word null is NULL; 'null' in quotes is a text. The size test keeps a lone quote
// from serving as both ends. Anything else is kept as written and turned into a number only when
// it is bound.
TCorpusValue ParsedValue(const std::string& Text) {
  TCorpusValue value;
  if (Text == "null") {
    value.IsNull = true;
  } else if (Text.size() >= 2 && Text.front() == '\'' && Text.back() == '\'') {
    value.IsText = true;
    value.Text = Text.substr(1, Text.size() - 2);
  } else {
    value.Text = Text;
  }
  return value;
}

}  // namespace

bool TCorpusLine::IsQuery() const {
  return (Statement.rfind("SELECT", 0) == 0 || Statement.rfind("(", 0) == 0) &&
         Statement.find(" INTO ") == std::string::npos;
}

bool TCorpusLine::ChangesRows() const {
  for (const char* word : {"INSERT", "UPDATE", "DELETE"})
    if (Statement.rfind(word, 0) == 0) return true;
  return false;
}

bool TCorpusLine::IsOrdered() const { return Statement.find("ORDER BY") != std::string::npos; }

std::string TCorpusLine::SqliteText() const {
  // Rewrites VARCHAR(12) to VARCHAR(12) COLLATE QDB, in the SQLite form as well as in the plain
  // statement.
  static const std::regex text(R"((VARCHAR\(\d+\)))");
  return std::regex_replace(SqliteForm.empty() ? Statement : SqliteForm, text, "$1 COLLATE QDB");
}

// ":a + :b + :a" gives a, b. SQLite numbers named parameters the same way, a repeated name keeping
// its first number, so one row of values fits both sides.
std::vector<std::string> TCorpusLine::ParamNames() const {
  static const std::regex parameter(R"(:(\w+))");
  std::vector<std::string> names;
  for (auto it = std::sregex_iterator(Statement.begin(), Statement.end(), parameter); it != std::sregex_iterator(); ++it) {
    const std::string name = (*it)[1];
    bool known = false;
    for (const std::string& n : names) known = known || n == name;
    if (!known) names.push_back(name);
  }
  return names;
}

std::vector<TCorpusLine> ReadCorpus(const std::string& Path) {
  std::ifstream file(Path);
  if (!file) throw std::runtime_error("no corpus at " + Path);
  std::vector<TCorpusLine> lines;
  std::string text;
  // Skipped lines are counted too, so LineNo is the line's place in the file.
  for (int lineNo = 1; std::getline(file, text); ++lineNo) {
    text = Trimmed(text);
    if (text.empty() || text.rfind("--", 0) == 0) continue;
    TCorpusLine& line = lines.emplace_back();
    line.LineNo = lineNo;
    if (text.rfind("file: ", 0) == 0) {
      line.FileOnly = true;
      text = text.substr(6);
    }
    std::string tail;
    // The cuts must go from the last part to the first, as each tail runs to the end of what is
    // left. Cutting at " ~> " first would put the parameter rows and the expected rows into
    // SqliteForm.
    CutAt(text, " !> ", line.ExpectedError);
    if (CutAt(text, " => ", tail)) {
      line.HasExpected = true;
      // For "-" Expected stays empty while HasExpected is set, which tells "no rows" from "nothing
      // stated".
      if (tail != "-") line.Expected = Split(tail, " / ");
    }
    if (CutAt(text, " <- ", tail))
      for (const std::string& row : Split(tail, " | ")) {
        std::vector<TCorpusValue>& values = line.ParamRows.emplace_back();
        for (const std::string& value : Split(row, ", ")) values.push_back(ParsedValue(value));
      }
    CutAt(text, " ~> ", line.SqliteForm);
    line.Statement = text;
  }
  return lines;
}

std::string NormalisedValue(const std::string& Text) {
  // An empty text and NULL become the same word, so the comparison does not tell them apart.
  if (Text.empty()) return "null";
  char* end = nullptr;
  const double number = std::strtod(Text.c_str(), &end);
  // Text counts as a number only if strtod consumes all of it and it holds a digit; without the
  // digit test words such as "inf" or "nan" would be taken for numbers.
  if (end == nullptr || *end != 0 || Text.find_first_of("0123456789") == std::string::npos) return Text;
  char buffer[40];
  // Twelve significant digits: "1.50" becomes "1.5" and "2.000000" becomes "2", while
  // 1234567890123 becomes 1.23456789012e+12 and loses its last digit.
  std::snprintf(buffer, sizeof buffer, "%.12g", number);
  return buffer;
}

}  // namespace qdb::test
