// The table reference, alias and name list that the data-change and definition
// statements share.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/foundation/memory/QDBException.h"
#include "engine/sql/lexer/QDBLexer.h"
#include "engine/sql/statements/QDBSQLCommand.h"
#include "tests/engine/sql/statements/StatementFixture.h"
#include "tests/support/ErrorMessage.h"

namespace qdb::test {
namespace {

// Reads a table reference, then an optional "(" name list, and keeps what it read.
class TTableNameProbe : public TQDBSQLCommand {
public:
  // Does nothing, since the tests look only at what Parse has read.
  void ExecSQL(TQDBDataSet&, bool, bool, bool&, TQDBAO*, TQDBCursor*) override {}

  TQDBSQLTableName Name;
  std::vector<std::string> Columns;
  std::string Left;  // the first token not read, "" at the end

protected:
  // Create of TQDBSQLCommand builds the probe, and Parse here is protected, so that class is made
  // a friend.
  friend class TQDBSQLCommand;
  using TQDBSQLCommand::TQDBSQLCommand;
  void Parse() override {
    ParseTableName(Name);
    // The current token is checked before its type is read because the text may end right after
    // the table name.
    if (GetCurrentToken() && Token.TokenType == tktLeftParenthesis) {
      GetNextToken();
      // The list ends at the first token that doesn't continue it, and that token is not consumed:
      // "(a, [b c], 'd')" leaves ")", and "(a b)" gives only a and leaves "b".
      ParseColumnNameList(Columns);
    }
    if (GetCurrentToken()) Left = TokenText();
  }
};

// The cases fill these fields by position, so a change in their order must be carried into every
// case.
struct NameCase {
  std::string Text;
  std::string DatabaseName, TableName, Alias, Password;
  bool InMemory;
  std::vector<std::string> Columns;
  std::string Left;
};


class TableNameTest : public StatementTest {
protected:
  void SetUp() override {
    StatementTest::SetUp();
    UseQueryAlias("MEMORY");
    // The parameter stands in for a name or a password: both ":p" as the table and "PASSWORD :p"
    // must read as fromParam.
    TQDBSQLParam& param = Params.AddCreated();
    param.Name = u"p";
    param.SetAsAnsiString("fromParam");
  }
  std::unique_ptr<TTableNameProbe> Parse(const std::string& Text) {
    // The probe is created from the lexer by reference, so the lexer lives in the fixture. The
    // next call replaces it, which means a probe should not be used after another Parse.
    Lexer = std::make_unique<TQDBLexer>(plat::AnsiToWide(Text), &Params, false);
    Lexer->GetNextCommand();
    return TQDBSQLCommand::Create<TTableNameProbe>(*Lexer, *Query);
  }

  TQDBSQLParams Params;
  std::unique_ptr<TQDBLexer> Lexer;
};

TEST_F(TableNameTest, ReadsEveryPartOfATableReference) {
  // MEMORY before the name sets InMemory and leaves DatabaseName empty. A quoted alias is taken
  // only after AS: without it, 'quoted' stays unread. SET and WHERE are left for the statement and
  // not taken as aliases.
  const std::vector<NameCase> cases = {
      {"t", "", "t", "", "", false, {}, ""},
      {"MEMORY t", "", "t", "", "", true, {}, ""},
      {"f.t x", "f", "t", "x", "", false, {}, ""},
      {"'my file.qdb'.t AS 'q q'", "my file.qdb", "t", "q q", "", false, {}, ""},
      {"[a b] PASSWORD 'secret'", "", "a b", "", "secret", false, {}, ""},
      {"t x PASSWORD :p SET", "", "t", "x", "fromParam", false, {}, "SET"},
      {":p", "", "fromParam", "", "", false, {}, ""},
      {"t 'quoted'", "", "t", "", "", false, {}, "quoted"},
      {"t WHERE a = 1", "", "t", "", "", false, {}, "WHERE"},
      {"t (a, [b c], 'd')", "", "t", "", "", false, {"a", "b c", "d"}, ")"},
      {"t (a b)", "", "t", "", "", false, {"a"}, "b"},
  };
  for (const NameCase& c : cases) {
    auto probe = Parse(c.Text);
    EXPECT_EQ(probe->Name.DatabaseName, c.DatabaseName) << c.Text;
    EXPECT_EQ(probe->Name.TableName, c.TableName) << c.Text;
    EXPECT_EQ(probe->Name.Alias, c.Alias) << c.Text;
    EXPECT_EQ(probe->Name.Password, c.Password) << c.Text;
    EXPECT_EQ(probe->Name.InMemory, c.InMemory) << c.Text;
    EXPECT_EQ(probe->Columns, c.Columns) << c.Text;
    EXPECT_EQ(probe->Left, c.Left) << c.Text;
  }
}

TEST_F(TableNameTest, RefusesWhatIsNoTableReference) {
  // The error number depends on the place: a missing name after MEMORY gives 30231, but after "f."
  // it gives 30230. Likewise a wrong first column gives 10408 and a wrong later one 10406.
  const std::vector<MessageCase> cases = {
      {"(t)", "Table name expected, but '(' found at line 1, column 1 - Native error: 30230"},
      {"MEMORY ,", "Table name expected, but ',' found at line 1, column 8 - Native error: 30231"},
      {"f. ,", "Table name expected, but ',' found at line 1, column 4 - Native error: 30230"},
      {"t AS ,", "Field pseudonym expected, but ',' found at line 1, column 6 - Native error: 30177"},
      {"t PASSWORD secret", "Quoted password expected (for PASSWORD \"passwordData\"), but 'secret' found at line 1, "
                            "column 12 - Native error: 30238"},
      {"t (1)", "Field name expected, but expression '1...' found at line 1, column 4 - Native error: 10408"},
      {"t (a, 1)", "Unexpected token '1' found at line 1, column 7 - Native error: 10406"},
  };
  for (const MessageCase& c : cases) EXPECT_EQ(MessageOf<EQDBException>([&] { Parse(c.Text); }), c.Message) << c.Text;
}

}  // namespace
}  // namespace qdb::test
