// The parser's work and depth are bounded: rule calls grow at most with the square of
// the tokens for operands in nested parentheses, and the deepest nesting accepted
// parses, evaluates and frees on a thread with a 1 MB stack, one level more raising
// 30064 at the token that would go deeper.

#include <gtest/gtest.h>
#include <pthread.h>

#include <functional>
#include <string>

#include "engine/sql/nodes/QDBExprNode.h"
#include "tests/engine/sql/expressions/ParseText.h"

namespace qdb::test {
namespace {

std::string Nested(const std::string& Inner, int Levels) {
  return std::string(static_cast<std::size_t>(Levels), '(') + Inner + std::string(static_cast<std::size_t>(Levels), ')');
}

std::int64_t TokenCount(const std::string& Text) {
  TQDBLexer lexer(FromUtf8(Text), nullptr, false);
  lexer.GetNextCommand();
  return lexer.Commands()[0].NumTokens();
}

std::int64_t ConditionWork(const std::string& Text) {
  TQDBExpression expression;
  expression.ParseForFilter(nullptr, FromUtf8(Text), false, false);
  return expression.RuleCallCount();
}

std::int64_t ValueWork(const std::string& Text) {
  TQDBLexer lexer(FromUtf8(Text), nullptr, false);
  lexer.GetNextCommand();
  TQDBExpression expression;
  expression.ParseForValueExpression(nullptr, &lexer);
  EXPECT_NE(expression.Root(), nullptr) << Text;
  return expression.RuleCallCount();
}

TEST(BoundedWork, RuleCallsGrowWithTheSquareOfTheTokens) {
  constexpr std::int64_t Multiple = 10;
  for (int levels = 1; levels <= 40; ++levels) {
    const std::string cases[] = {Nested("'a'", levels) + " = " + Nested("'b'", levels),
                                 Nested("1", levels) + " = " + Nested("2", levels), Nested("a = 'x'", levels),
                                 Nested("a = 1", levels)};
    for (const std::string& text : cases) {
      const std::int64_t n = TokenCount(text);
      EXPECT_LE(ConditionWork(text), Multiple * n * n) << text;
    }
    for (const std::string& text : {Nested("'a'", levels), Nested("1", levels), Nested("'a' || 'b'", levels)}) {
      const std::int64_t n = TokenCount(text);
      EXPECT_LE(ValueWork(text), Multiple * n * n) << text;
    }
  }
}

// Runs Work on a thread whose stack is 1 MB.
void OnSmallStack(const std::function<void()>& Work) {
  pthread_attr_t attributes;
  pthread_attr_init(&attributes);
  pthread_attr_setstacksize(&attributes, 1024 * 1024);
  pthread_t thread;
  auto run = [](void* argument) -> void* {
    (*static_cast<const std::function<void()>*>(argument))();
    return nullptr;
  };
  ASSERT_EQ(pthread_create(&thread, &attributes, run, const_cast<std::function<void()>*>(&Work)), 0);
  pthread_join(thread, nullptr);
  pthread_attr_destroy(&attributes);
}

struct NestingKind {
  const char* Name;
  // The text at a nesting of Levels, and the column of the token that opens the
  // deepest level.
  std::function<std::string(int Levels)> Text;
  bool Condition;
};

std::string Repeated(const std::string& Part, int Count) {
  std::string text;
  for (int i = 0; i < Count; ++i) text += Part;
  return text;
}

// The deepest accepted nesting: parsing one level more raises 30064.
int DeepestAccepted(const NestingKind& Kind) {
  for (int levels = 1;; ++levels) {
    try {
      if (Kind.Condition) {
        ConditionWork(Kind.Text(levels));
      } else {
        ValueWork(Kind.Text(levels));
      }
    } catch (const EQDBException& e) {
      EXPECT_EQ(e.NativeError, 30064) << Kind.Name << ": " << e.Message();
      return levels - 1;
    }
  }
}

TEST(BoundedWork, TheDeepestNestingParsesEvaluatesAndFreesOnASmallStack) {
  const NestingKind kinds[] = {
      {"value parentheses", [](int n) { return Nested("1", n); }, false},
      {"condition parentheses", [](int n) { return Nested("1 = 1", n); }, true},
      {"functions", [](int n) { return Repeated("ABS(", n) + "1" + std::string(static_cast<std::size_t>(n), ')'); },
       false},
      {"string functions",
       [](int n) { return Repeated("UPPER(", n) + "'a'" + std::string(static_cast<std::size_t>(n), ')'); }, false},
      {"CASE", [](int n) { return Repeated("CASE WHEN TRUE THEN ", n) + "1" + Repeated(" END", n); }, false},
      {"OR chain", [](int n) { return "1 = 1" + Repeated(" OR 1 = 1", n); }, true},
      {"* chain", [](int n) { return "1" + Repeated(" * 1", n); }, false},
  };
  for (const NestingKind& kind : kinds) {
    const int deepest = DeepestAccepted(kind);
    EXPECT_GT(deepest, 10) << kind.Name;
    const std::string text = kind.Text(deepest);
    OnSmallStack([&] {
      TQDBExpression expression;
      if (kind.Condition) {
        expression.ParseForFilter(nullptr, FromUtf8(text), false, false);
        EXPECT_TRUE(expression.GetResult()) << kind.Name;
      } else {
        TQDBLexer lexer(FromUtf8(text), nullptr, false);
        lexer.GetNextCommand();
        expression.ParseForValueExpression(nullptr, &lexer);
        EXPECT_NE(expression.GetValue(true), nullptr) << kind.Name;
      }
    });
  }
}

TEST(BoundedWork, OneLevelTooDeepNamesTheTokenThatWouldGoDeeper) {
  // One parenthesis more than the deepest accepted: the operand inside it is the
  // first token a level beyond the limit.
  const int deepest = DeepestAccepted({"value", [](int n) { return Nested("1", n); }, false});
  const std::string text = Nested("1", deepest + 1);
  const RaisedError error = ErrorOf([&] { ValueWork(text); });
  EXPECT_EQ(error.Code, 30064);
  // The tokens are one character each: the operand stands after deepest + 1 "(".
  const std::string where = "at line 1, column " + std::to_string(deepest + 2);
  EXPECT_NE(error.Message.find("Expression is nested too deeply " + where), std::string::npos) << error.Message;
}

}  // namespace
}  // namespace qdb::test
