// The malformed corpus (data/malformed.txt): every text gives its error code and whole
// message, line and column included; as a column default each gives False instead.
// LeakSanitizer sees that no node outlives an error.

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <vector>

#include "tests/engine/sql/expressions/ParseText.h"

namespace qdb::test {
namespace {

// Loads the corpus lines into MalformedText values, parses each text through the entry point its
// kind selects, and compares the error that comes out. Both tests read the file anew and share no
// state. ErrorOf catches the engine's exception, so a text that raises one does not stop the loop
// over the rest.
struct MalformedText {
  std::string Kind;
  std::string Text;
  std::int32_t Code = 0;
  std::string Message;
};

std::vector<MalformedText> ReadMalformedTexts() {
  std::ifstream file(std::string(QDB_TESTS_DIR "/engine/sql/expressions/data/malformed.txt"));
  std::vector<MalformedText> texts;
  std::string line;
  while (std::getline(file, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::vector<std::string> parts;
    std::size_t start = 0;
    // The first three bars end the kind, the text and the code; the rest of the line is the
    // message, so only the message may contain a bar.
    for (int i = 0; i < 3; ++i) {
      const std::size_t bar = line.find('|', start);
      parts.push_back(line.substr(start, bar - start));
      start = bar + 1;
    }
    texts.push_back({parts[0], parts[1], std::stoi(parts[2]), line.substr(start)});
  }
  return texts;
}

RaisedError Parse(const MalformedText& Case) {
  return ErrorOf([&] {
    if (Case.Kind == "filter") {
      TQDBExpression expression;
      expression.ParseForFilter(nullptr, FromUtf8(Case.Text), false, false);
    } else {
      TQDBLexer lexer(FromUtf8(Case.Text), nullptr, false);
      // Puts the lexer on the first command, which the parse below then reads.
      lexer.GetNextCommand();
      TQDBExpression expression;
      if (Case.Kind == "search")
        expression.ParseForBooleanExpression(nullptr, &lexer);
      else
        expression.ParseForValueExpression(nullptr, &lexer);
    }
  });
}

TEST(MalformedText, EachGivesItsCodeAndMessage) {
  const std::vector<MalformedText> corpus = ReadMalformedTexts();
  ASSERT_FALSE(corpus.empty());
  for (const MalformedText& text : corpus) {
    // Entries with code 0 are checked only as column defaults, by the next test.
    if (text.Code == 0) continue;
    EXPECT_EQ(Parse(text), (RaisedError{text.Code, text.Message})) << text.Text;
  }
}

TEST(MalformedText, IsNoColumnDefault) {
  for (const MalformedText& text : ReadMalformedTexts()) {
    TQDBExpression expression;
    EXPECT_FALSE(expression.ParseForDefaultValueExpression(FromUtf8(text.Text))) << text.Text;
  }
}

}  // namespace
}  // namespace qdb::test
