// CREATE TABLE, DROP TABLE, TRUNCATE, CREATE INDEX and DROP INDEX on MEMORY and on a
// database file, and the errors of malformed definitions.

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "engine/foundation/memory/QDBException.h"
#include "tests/engine/sql/statements/StatementFixture.h"
#include "tests/support/ErrorMessage.h"

namespace qdb::test {
namespace {

// Runs table-definition statements against the MEMORY database and against the file behind the
// alias "Book", then checks what they leave: columns and indexes as text, row counts, or exact
// error messages. A statement goes in through Run, and the helpers then open a table component of
// their own, so they read the table as it is stored. The tests share the table names t and u,
// which the fixture drops before and after each case. Several case lists run in a loop on one
// table, and in some of them a statement starts from what the one before it left, so their order
// matters. A second, file-only suite covers transactions, file bytes and names that reach another
// database.
struct DefinitionCase {
  std::string Statement;
  // The table's columns and indexes as Describe writes them.
  std::string Definition;
};


class DefinitionTest : public StatementTest, public ::testing::WithParamInterface<std::string> {
protected:
  // The alias comes before the drops because Run works in the place it names; dropping first would
  // miss the tables of the place under test.
  void SetUp() override {
    StatementTest::SetUp();
    UseQueryAlias(GetParam());
    DropTables();
  }
  // MEMORY outlives the test and is shared by the whole program: its tables are
  // dropped before each case, whatever an earlier one left, and after it.
  void TearDown() override {
    DropTables();
    StatementTest::TearDown();
  }
  // Has no IF EXISTS, though t and u are usually absent: it relies on DROP TABLE passing over a
  // missing table. Only these two names are covered, so a test that makes a table under another
  // name drops it itself or renames it back.
  void DropTables() { Run("DROP TABLE t; DROP TABLE u"); }

  // "name:type:size[:NN]" per column, then "name(fields|desc|nocase|options)" per index.
  std::string Describe(const std::string& TableName) {
    // Each entry ends with a space, so expected texts do too. A column "b VARCHAR(5) NOT NULL"
    // reads "b:", the number of aftString, ":5:NN "; a plain integer has size 0 and no NN.
    auto table = NewTable(TableName);
    table->Open();
    std::ostringstream text;
    for (int i = 0; i < table->AdvFieldDefs().Count(); ++i) {
      const TQDBAdvFieldDef& field = table->AdvFieldDefs().GetFieldDef(i);
      text << field.Name << ':' << int(field.DataType) << ':' << field.Size << (field.Required ? ":NN" : "") << ' ';
    }
    for (int i = 0; i < table->AdvIndexDefs().Count(); ++i) {
      const TQDBAdvIndexDef& index = table->AdvIndexDefs().GetIndexDef(i);
      // The field lists are joined by semicolons: UNIQUE INDEX ab (a DESC, b NOCASE) gives
      // "ab(a;b|a|b|2) ". In the cases below the options number is 0 for a plain index, 1 for a
      // primary key and 2 for a unique one.
      text << index.Name << '(' << index.Fields << '|' << index.DescFields << '|' << index.CaseInsFields << '|'
           << index.Options << ") ";
    }
    return text.str();
  }
  // Opens the table for the count alone; the component is gone on return, so no cursor of this
  // helper is left when the next statement alters or drops the table.
  int RowCount(const std::string& TableName) {
    auto table = NewTable(TableName);
    table->Open();
    return table->RecordCount();
  }
  // Fills column "a" alone, so the others take their default or stay null; the tests of defaults
  // and of NOT NULL rest on that. The table needs a column of that name. A value out of its bounds
  // throws out of here and leaves no row.
  void InsertA(const std::string& TableName, int Value) {
    auto table = NewTable(TableName);
    table->Open();
    table->Insert();
    table->FieldByName("a")->SetAsInteger(Value);
    table->Post();
  }
  bool TableExists(const std::string& TableName) { return NewTable(TableName)->Exists(); }
};

// The parameter is the alias handed to UseQueryAlias, so each TEST_P of this suite runs once in
// memory and once on the file.
INSTANTIATE_TEST_SUITE_P(Places, DefinitionTest, ::testing::Values("MEMORY", "Book"));

// Gives the type's number the way Describe prints it, so the expected texts follow the enum
// instead of repeating its values.
std::string Type(TQDBAdvancedFieldType Type) { return std::to_string(int(Type)); }

TEST_P(DefinitionTest, CreateTableMakesTheColumnsAndIndexesWritten) {
  // An index without a name gets one from its kind and columns: C_PK$ID, C_Unique$b, i$a$b. A
  // named one keeps its name. INCREMENT, STARTVALUE, CYCLED and SPARSE do not show in the
  // described text, so those cases check that the words are accepted and the column type is right.
  const std::vector<DefinitionCase> cases = {
      {"CREATE TABLE t (ID AUTOINC, Name VARCHAR(20) NOT NULL DEFAULT 'x', PRIMARY KEY (ID))",
       "ID:" + Type(aftAutoInc) + ":0 Name:" + Type(aftString) + ":20:NN C_PK$ID(ID|||1) "},
      {"CREATE TABLE t (a INTEGER PRIMARY KEY, b VARCHAR(10) UNIQUE)",
       "a:" + Type(aftInteger) + ":0 b:" + Type(aftString) + ":10 C_PK$a(a|||1) C_Unique$b(b|||2) "},
      {"CREATE TABLE t (a INTEGER, b INTEGER, INDEX (a, b))",
       "a:" + Type(aftInteger) + ":0 b:" + Type(aftInteger) + ":0 i$a$b(a;b|||0) "},
      {"CREATE TABLE t (a INTEGER, b VARCHAR(5), UNIQUE INDEX ab (a DESC, b NOCASE))",
       "a:" + Type(aftInteger) + ":0 b:" + Type(aftString) + ":5 ab(a;b|a|b|2) "},
      {"CREATE TABLE t (c AUTOINC(SMALLINT, INCREMENT 2, STARTVALUE 10, CYCLED))",
       "c:" + Type(aftAutoIncSmallint) + ":0 "},
      {"CREATE TABLE t (c AUTOINC(INTEGER))", "c:" + Type(aftAutoInc) + ":0 "},
      {"CREATE TABLE t (a INTEGER SPARSE, b WIDESTRING(4) NULL)",
       "a:" + Type(aftInteger) + ":0 b:" + Type(aftWideString) + ":4 "},
  };
  for (const DefinitionCase& c : cases) {
    Run(c.Statement);
    EXPECT_EQ(Describe("t"), c.Definition) << c.Statement;
    // Clears the name for the next case, whose CREATE TABLE would otherwise be refused because t
    // exists.
    Run("DROP TABLE t");
  }
}

TEST_P(DefinitionTest, DefaultsAndBoundsReachTheRows) {
  // The limits are written once as a bare number and once as a quoted one, and the last default is
  // an expression: 40 + 2 must reach the row as 42.
  Run("CREATE TABLE t (a INTEGER MINVALUE -5 MAXVALUE '10', s VARCHAR(20) DEFAULT 'say \"hi\"', "
      "n INTEGER DEFAULT 40 + 2)");
  // Both limits are inclusive: -5 and 10 go in, while -6 and 11, one step outside, are refused.
  InsertA("t", -5);
  InsertA("t", 10);
  EXPECT_THROW(InsertA("t", -6), plat::Exception);
  EXPECT_THROW(InsertA("t", 11), plat::Exception);
  auto table = NewTable("t");
  table->Open();
  // Two rows, not four, shows that the refused inserts stored nothing. The reads below take the
  // first row, which exists only if this holds, hence ASSERT.
  ASSERT_EQ(table->RecordCount(), 2);
  EXPECT_EQ(table->FieldByName("s")->AsString(), "say \"hi\"");
  EXPECT_EQ(table->FieldByName("n")->AsInteger(), 42);
}

TEST_P(DefinitionTest, NumericDefaultsReadTheSameUnderADecimalComma) {
  Run("CREATE TABLE t (a INTEGER, f FLOAT DEFAULT 1.5, g FLOAT DEFAULT -2.25, n LARGEINT DEFAULT 7)");
  InsertA("t", 1);
  auto table = NewTable("t");
  table->Open();
  // 1.5 and -2.25 are exact in binary floating point, so plain equality is enough here and a
  // misread decimal separator cannot pass as rounding.
  EXPECT_EQ(table->FieldByName("f")->AsFloat(), 1.5);
  EXPECT_EQ(table->FieldByName("g")->AsFloat(), -2.25);
  EXPECT_EQ(table->FieldByName("n")->AsLargeInt(), 7);
}

TEST_P(DefinitionTest, DropTruncateAndIndexStatementsChangeTheTable) {
  Run("CREATE TABLE t (a INTEGER, b VARCHAR(10))");
  InsertA("t", 1);
  InsertA("t", 2);
  // The unique index can be built because a differs, 1 and 2; b is null in both rows.
  Run("CREATE UNIQUE INDEX ix ON t (a DESC, b NOCASE)");
  EXPECT_EQ(Describe("t"), "a:" + Type(aftInteger) + ":0 b:" + Type(aftString) + ":10 ix(a;b|a|b|2) ");
  Run("DROP INDEX t.ix");
  EXPECT_EQ(Describe("t"), "a:" + Type(aftInteger) + ":0 b:" + Type(aftString) + ":10 ");
  // t exists, so the statement does nothing, although its column list differs; the two rows still
  // being there shows that the table was not made anew.
  Run("CREATE TABLE IF NOT EXISTS t (x INTEGER)");
  EXPECT_EQ(RowCount("t"), 2);
  Run("TRUNCATE TABLE t");
  EXPECT_EQ(RowCount("t"), 0);
  // One quoted string after the table name is accepted and ignored. A second one is an error,
  // which the malformed statements below check.
  Run("DROP TABLE t 'passed over'");
  EXPECT_FALSE(TableExists("t"));
  // The table is already gone: DROP TABLE passes over it with or without IF EXISTS, the behaviour
  // DropTables needs.
  Run("DROP TABLE t; DROP TABLE IF EXISTS t");
}

// A name that differs from a table's only in characters the collator ignores (a
// control character, NUL) names no table.
TEST_P(DefinitionTest, ANameWithIgnorableCharactersNamesNoTable) {
  Run("CREATE TABLE t (a INTEGER)");
  InsertA("t", 1);
  // The length 2 is needed for the second name: built from the literal alone, the string would end
  // before the NUL and be plain "t". In the first, the hex escape ends at 0e because t is no hex
  // digit.
  for (const std::string& name : {std::string("\x0et"), std::string("t\0", 2)}) {
    EXPECT_EQ(MessageOf<EQDBException>([&] { Run("TRUNCATE TABLE " + name); }),
              "Error truncating table: 'Table '" + name + "' not found - Native error: 20133' - Native error: 30491");
    // Unlike TRUNCATE, DROP gives no error for a name it does not find, so the row count after it
    // is what shows that the real t was left alone.
    Run("DROP TABLE " + name);
    EXPECT_EQ(RowCount("t"), 1);
  }
}

TEST_P(DefinitionTest, CreatingNeverReplacesAnExistingTable) {
  Run("CREATE TABLE t (a INTEGER)");
  InsertA("t", 1);
  // Goes through the table component, not SQL, and asks for a different column, x, so that a
  // replaced table would show in Describe as well as in the lost row.
  auto other = NewTable("t");
  other->FieldDefs().Add("x", plat::ftString, 5);
  EXPECT_EQ(MessageOf<EQDBException>([&] { other->CreateTableUnlessExists(); }),
            "Cannot create table. Table 't' already exists - Native error: 30247");
  EXPECT_EQ(Describe("t"), "a:" + Type(aftInteger) + ":0 ");
  EXPECT_EQ(RowCount("t"), 1);
}

TEST_P(DefinitionTest, AlterAndRenameRenameColumnsAndTables) {
  Run("CREATE TABLE t (a INTEGER)");
  InsertA("t", 7);
  Run("ALTER TABLE t RENAME COLUMN a TO b");
  EXPECT_EQ(Describe("t"), "b:" + Type(aftInteger) + ":0 ");
  // COLUMN may be left out. The column gets its name back before the table moves to u, so the text
  // expected for u is that of the original t.
  Run("ALTER TABLE t RENAME b TO a; ALTER TABLE t RENAME TO u");
  EXPECT_FALSE(TableExists("t"));
  EXPECT_EQ(Describe("u"), "a:" + Type(aftInteger) + ":0 ");
  // TABLE may be left out too. v is only a stop on the way: the table ends as t, a name DropTables
  // clears, whereas one left as v in MEMORY would outlive the test.
  Run("RENAME TABLE u TO v; RENAME v TO t");
  EXPECT_EQ(RowCount("t"), 1);
  // Compares the first 22 characters, the length of "Error altering table: ", and leaves the inner
  // message open.
  EXPECT_EQ(MessageOf<EQDBException>([&] { Run("ALTER TABLE t RENAME z TO y"); }).substr(0, 22),
            "Error altering table: ");
}

TEST_P(DefinitionTest, ARenameToABlankNameChangesNothing) {
  Run("CREATE TABLE t (a INTEGER)");
  InsertA("t", 7);
  // Builds the nested message: the inner error quotes the name exactly as given, blanks included,
  // and the outer one wraps it.
  const auto refused = [](const std::string& Name) {
    return "Error altering table: 'Invalid table name '" + Name + "' - Native error: 30607' - Native error: 30265";
  };
  ExpectFailuresLeaveTheFile({
      {"ALTER TABLE t RENAME TO \"\"", refused("")},
      {"ALTER TABLE t RENAME TO ''", refused("")},
      {"ALTER TABLE t RENAME TO \" \"", refused(" ")},
      {"RENAME TABLE t TO ''", refused("")},
      {"RENAME t TO \"  \"", refused("  ")},
  });
  EXPECT_EQ(RowCount("t"), 1);
  // The drop finds the table under its old name, so none of the refused renames had moved it.
  Run("DROP TABLE t");
  EXPECT_FALSE(TableExists("t"));
}

TEST_P(DefinitionTest, AlterAddsDropsAndChangesColumnsKeepingTheRows) {
  Run("CREATE TABLE t (a INTEGER, b VARCHAR(5))");
  InsertA("t", 7);
  // Each statement works on the table the one before it left. The second expects the same text as
  // the first, because c exists and stays INTEGER instead of becoming VARCHAR(9). The index i$c
  // outlives the later changes, since its column is never dropped.
  const std::vector<DefinitionCase> cases = {
      {"ALTER TABLE t ADD (c INTEGER DEFAULT 3, d VARCHAR(4), INDEX (c))",
       "a:" + Type(aftInteger) + ":0 b:" + Type(aftString) + ":5 c:" + Type(aftInteger) + ":0 d:" +
           Type(aftString) + ":4 i$c(c|||0) "},
      {"ALTER TABLE t ADD (IF NOT EXISTS c VARCHAR(9))",
       "a:" + Type(aftInteger) + ":0 b:" + Type(aftString) + ":5 c:" + Type(aftInteger) + ":0 d:" +
           Type(aftString) + ":4 i$c(c|||0) "},
      {"ALTER TABLE t MODIFY (b VARCHAR(20))",
       "a:" + Type(aftInteger) + ":0 b:" + Type(aftString) + ":20 c:" + Type(aftInteger) + ":0 d:" +
           Type(aftString) + ":4 i$c(c|||0) "},
      {"ALTER TABLE t DROP COLUMN d",
       "a:" + Type(aftInteger) + ":0 b:" + Type(aftString) + ":20 c:" + Type(aftInteger) + ":0 i$c(c|||0) "},
      {"ALTER TABLE t DROP (b)", "a:" + Type(aftInteger) + ":0 c:" + Type(aftInteger) + ":0 i$c(c|||0) "},
  };
  for (const DefinitionCase& c : cases) {
    Run(c.Statement);
    EXPECT_EQ(Describe("t"), c.Definition) << c.Statement;
    // A new component after each change, so that the row is read through the new layout; its value
    // 7 must survive each restructure.
    auto table = NewTable("t");
    table->Open();
    ASSERT_EQ(table->RecordCount(), 1) << c.Statement;
    EXPECT_EQ(table->FieldByName("a")->AsInteger(), 7) << c.Statement;
  }
}

TEST_P(DefinitionTest, AFailedAlterKeepsTheOldTable) {
  Run("CREATE TABLE t (a INTEGER, b VARCHAR(5))");
  InsertA("t", 7);
  // The second row matters: a new column with the constant default 1 breaks a unique index only
  // when two rows share that value.
  InsertA("t", 8);
  const std::string before = Describe("t");
  // These name a field that exists already or does not exist. Native error codes differ by clause
  // for a missing field: 30259 from MODIFY, 30349 from DROP COLUMN.
  const std::vector<MessageCase> cases = {
      {"ALTER TABLE t ADD (a INTEGER)",
       "Error altering table: 'Field by name 'a' already exists - Native error: 30351' - Native error: 30265"},
      {"ALTER TABLE t MODIFY (z INTEGER)",
       "Error altering table: 'Field 'z' not found - Native error: 30259' - Native error: 30265"},
      {"ALTER TABLE t DROP COLUMN z",
       "Error altering table: 'Field 'z' not found - Native error: 30349' - Native error: 30265"},
  };
  for (const MessageCase& c : cases) {
    EXPECT_EQ(MessageOf<EQDBException>([&] { Run(c.Text); }), c.Message) << c.Text;
    EXPECT_EQ(Describe("t"), before) << c.Text;
  }
  // The rows break the new layout: the restructure fails and the table stays.
  for (const char* text : {"ALTER TABLE t ADD (c INTEGER DEFAULT 1, UNIQUE INDEX uc (c))",
                           "ALTER TABLE t MODIFY (b VARCHAR(5) NOT NULL)"}) {
    // The first statement gives both rows c = 1 under a unique index; the second forbids nulls in
    // b, which InsertA left null. Only the outer message is compared.
    EXPECT_EQ(MessageOf<EQDBException>([&] { Run(text); }).substr(0, 22), "Error altering table: ") << text;
    EXPECT_EQ(Describe("t"), before) << text;
    EXPECT_EQ(RowCount("t"), 2) << text;
  }
}

TEST_P(DefinitionTest, MalformedDefinitionsFailWithTheirMessage) {
  // Columns count from 1 and point at the offending token: FOO in "CREATE TABLE t (a FOO)" starts
  // at 19. When the text runs out, the token found is empty and the column is where the text ends,
  // 14 for "CREATE TABLE t".
  const std::vector<MessageCase> cases = {
      {"CREATE TABLE", "Blank SQL command - Native error: 30249"},
      {"CREATE TABLE t", "Token '(' expected, but '' found at line 1, column 14 - Native error: 30226"},
      {"CREATE TABLE t (a VARCHAR)", "'(' symbol expected, but ')' found at line 1, column 26 - Native error: 30233"},
      {"CREATE TABLE t (a VARCHAR(x))",
       "Decimal constant expected, but 'x' found at line 1, column 27 - Native error: 30235"},
      {"CREATE TABLE t (a FOO)", "Unknown field type 'FOO' at line 1, column 19 - Native error: 30232"},
      {"CREATE TABLE t (a INTEGER) x", "Unexpected token 'x' found at line 1, column 28 - Native error: 30246"},
      {"CREATE TABLE t (, a INTEGER)", "Field name expected, but ',' found at line 1, column 17 - Native error: 30227"},
      {"CREATE TABLE t (a 5)", "Field type expected, but '5' found at line 1, column 19 - Native error: 30228"},
      {"CREATE TABLE IF EXISTS t (a INTEGER)",
       "Token 'NOT' expected, but 'EXISTS' found at line 1, column 17 - Native error: 30486"},
      {"CREATE TABLE t (c AUTOINC(FLOAT))",
       "Unsupported Autoinc DataType (FLOAT) found at line 1, column 27 - Native error: 30295"},
      {"CREATE TABLE t (c AUTOINC(SMALLINT, FLOAT))",
       "Unexpected token 'FLOAT' found at line 1, column 37 - Native error: 30294"},
      {"CREATE TABLE t (c AUTOINC(INCREMENT x))",
       "Integer expected, but 'x' found at line 1, column 37 - Native error: 30292"},
      {"CREATE TABLE t (a INTEGER NOT 5)",
       "'NULL' expected (for NOT NULL), but '5' found at line 1, column 31 - Native error: 30237"},
      {"CREATE TABLE t (a INTEGER NOT DEFAULT)",
       "'NULL' expected (for NOT NULL), but 'DEFAULT' found at line 1, column 31 - Native error:  2011"},
      {"CREATE TABLE t (a INTEGER DEFAULT 1 DEFAULT 2)",
       "default value for column 'a' declared twice - Native error: 30299"},
      {"CREATE TABLE t (a INTEGER DEFAULT *)",
       "Error parsing parameter '*' at line 1, column 35 - Native error: 30297"},
      {"CREATE TABLE t (a INTEGER MINVALUE x)",
       "Constant expected, but 'x' found at line 1, column 36 - Native error: 30612"},
      {"CREATE TABLE t (a INTEGER NULL 5)",
       "')' or ',' symbol expected, but '5' found at line 1, column 32 - Native error: 30229"},
      {"CREATE TABLE t (a INTEGER, UNIQUE KEY (a))",
       "'INDEX' keyword expected, but 'KEY' found at line 1, column 35 - Native error: 30268"},
      {"CREATE TABLE t (a INTEGER, INDEX (a b))",
       "Field name expected, but ')' found at line 1, column 38 - Native error: 30274"},
      {"CREATE TABLE t (a INTEGER)", "Cannot create table. Table 't' already exists - Native error: 30247"},
      {"DROP TABLE", "Blank SQL command - Native error: 30251"},
      {"DROP TABLE IF t", "Token 'EXISTS' expected, but 't' found at line 1, column 15 - Native error: 30485"},
      {"DROP TABLE t 'a' 'b'", "Unexpected token 'b' found at line 1, column 18 - Native error: 30246"},
      {"TRUNCATE", "Blank SQL command - Native error: 30490"},
      {"TRUNCATE t x 'y' 'z'", "Unexpected token 'z' found at line 1, column 18 - Native error: 30246"},
      {"DROP INDEX i", "Table name expected, but 'i' found at line 1, column 12 - Native error: 30498"},
      {"DROP INDEX t.", "Table name expected, but '' found at line 1, column 13 - Native error: 30230"},
      {"CREATE UNIQUE i", "'INDEX' keyword expected, but 'i' found at line 1, column 15 - Native error: 30267"},
      {"CREATE INDEX i t (a)", "'ON' keyword expected, but 't' found at line 1, column 16 - Native error: 30270"},
      {"CREATE INDEX i FROM t (a)",
       "'ON' keyword expected, but 'FROM' found at line 1, column 16 - Native error: 30271"},
      {"CREATE INDEX i ON t a b", "'(' symbol expected, but 'b' found at line 1, column 23 - Native error: 30273"},
      {"ALTER TABLE", "Blank SQL command - Native error: 30261"},
      {"ALTER TABLE t ADD COLUMN c INTEGER",
       "Token '(' expected, but 'COLUMN' found at line 1, column 19 - Native error: 30226"},
      {"ALTER TABLE t DROP c d", "Unexpected token 'd' found at line 1, column 22 - Native error: 30246"},
      {"ALTER TABLE t DROP COLUMN c d", "Unexpected token 'd' found at line 1, column 29 - Native error: 30246"},
      {"ALTER TABLE t DROP (c d)", "Unexpected token 'd' found at line 1, column 23 - Native error: 30246"},
      {"ALTER TABLE t DROP (c) d", "Unexpected token 'd' found at line 1, column 24 - Native error: 30246"},
      {"ALTER TABLE t ADD (c INTEGER) d", "Unexpected token 'd' found at line 1, column 31 - Native error: 30246"},
      {"ALTER TABLE t x 5",
       "ADD, DROP or MODIFY keyword expected, but '5' found at line 1, column 17 - Native "
       "error: 30253"},
      {"ALTER TABLE t SELECT",
       "ADD, DROP or MODIFY keyword expected, but 'SELECT' found at line 1, column 15 - "
       "Native error: 30252"},
      {"ALTER TABLE t RENAME a b", "Token 'TO' expected, but 'b' found at line 1, column 24 - Native error: 30352"},
      {"ALTER TABLE t RENAME TO u x", "Unexpected token 'x' found at line 1, column 27 - Native error: 30246"},
      {"RENAME TABLE", "Blank SQL command - Native error: 30354"},
      {"RENAME t AS u", "Token 'TO' expected, but '' found at line 1, column 13 - Native error: 30355"},
      {"CREATE INDEX i ON t (,)", "Field name expected, but ',' found at line 1, column 22 - Native error: 30274"},
  };
  // t has to exist first: the list holds a well-formed CREATE TABLE t that fails only because the
  // name is taken.
  Run("CREATE TABLE t (a INTEGER)");
  InsertA("t", 1);
  ExpectFailuresLeaveTheFile(cases);
  EXPECT_EQ(Describe("t"), "a:" + Type(aftInteger) + ":0 ");
  // Several of the statements are a valid DROP or TRUNCATE up to a surplus last token, so the row
  // still being there shows that they are refused before they act.
  EXPECT_EQ(RowCount("t"), 1);
}

// A suite of its own, so its tests run on the file alone while keeping the set-up and helpers; the
// tests of DefinitionTest are not repeated for it.
class DefinitionOnFile : public DefinitionTest {};
INSTANTIATE_TEST_SUITE_P(File, DefinitionOnFile, ::testing::Values("Book"));

TEST_P(DefinitionOnFile, MemoryNamesATableOfTheInMemoryDatabase) {
  Run("CREATE TABLE MEMORY m (a INTEGER); INSERT INTO MEMORY m VALUES (1)");
  // The query's alias is the file, and m must not be found there: the word MEMORY before the name
  // sent both statements to the other database.
  EXPECT_FALSE(TableExists("m"));
  // Built by hand because NewTable looks in the alias's database, where m does not exist.
  auto table = std::make_unique<TQDBTable>();
  table->SetDatabaseName("MEMORY");
  table->SetTableName("m");
  table->Open();
  EXPECT_EQ(table->RecordCount(), 1);
  // Lets go of the open table before the statement that drops it.
  table.reset();
  // DropTables does not know m, and MEMORY outlives the test, so m has to go here.
  Run("DROP TABLE MEMORY m");
}

TEST_P(DefinitionOnFile, AFileNameBeforeTheTableReachesThatFile) {
  const std::string other = Dir.File("Other.lrx");
  CreateFile(other);
  // The quoted path stands where a database name would, before the dot. DROP INDEX below puts the
  // index name after it as a third part.
  const std::string table = "'" + other + "'.x";
  Run("CREATE TABLE " + table + " (a INTEGER); INSERT INTO " + table + " VALUES (1), (2)");
  EXPECT_FALSE(TableExists("x"));
  EXPECT_EQ(ColumnInFile(other, "x", "a"), (std::vector<std::string>{"1", "2"}));
  Run("CREATE INDEX ia ON " + table + " (a); DROP INDEX " + table + ".ia; DROP TABLE " + table);
}

TEST_P(DefinitionOnFile, ATransactionRefusesDefinitionsAndRollbackUndoesTruncate) {
  Run("CREATE TABLE t (a INTEGER)");
  InsertA("t", 1);
  // Puts buffered pages into the file before its bytes are taken; otherwise a later flush could
  // change the file without any fault of the statements under test.
  FDatabase->FlushBuffers();
  const std::string before = FileBytes(Path);
  // START TRANSACTION has taken effect when CREATE TABLE is refused, and the refusal does not end
  // it: the TRUNCATE below runs in that same transaction, and the ROLLBACK undoes it.
  EXPECT_EQ(MessageOf<EQDBException>([&] { Run("START TRANSACTION; CREATE TABLE u (a INTEGER)"); }),
            "Error creating table: 'Cannot perform 'CreateTable' operation on a database in transaction - Native "
            "error: 20182' - Native error: 30248");
  EXPECT_FALSE(TableExists("u"));
  Run("TRUNCATE t");
  EXPECT_EQ(RowCount("t"), 0);
  Run("ROLLBACK");
  EXPECT_EQ(RowCount("t"), 1);
  FDatabase->FlushBuffers();
  // Compared inside EXPECT_TRUE, so a failure does not print the bytes of two whole files.
  EXPECT_TRUE(FileBytes(Path) == before);
  // ADD and DROP COLUMN are refused at a RenameTable step, so their message names that operation.
  // CREATE INDEX passes on the inner error without a wrapper.
  const std::vector<MessageCase> refused = {
      {"ALTER TABLE t RENAME TO u",
       "Error altering table: 'Cannot perform 'RenameTable' operation on a database in transaction - Native "
       "error: 20181' - Native error: 30265"},
      {"ALTER TABLE t ADD (b INTEGER)",
       "Error altering table: 'Cannot perform 'RenameTable' operation on a database in transaction - Native "
       "error: 20181' - Native error: 30265"},
      {"ALTER TABLE t DROP COLUMN a",
       "Error altering table: 'Cannot perform 'RenameTable' operation on a database in transaction - Native "
       "error: 20181' - Native error: 30265"},
      {"DROP TABLE t",
       "Error dropping table: 'Cannot perform 'DeleteTable' operation on a database in transaction - Native "
       "error: 20183' - Native error: 30250"},
      {"CREATE INDEX ia ON t (a)",
       "Cannot perform 'AddIndex' operation on a database in transaction - Native error: 20175"},
  };
  for (const MessageCase& c : refused) {
    EXPECT_EQ(MessageOf<EQDBException>([&] { Run("START TRANSACTION; " + c.Text); }), c.Message) << c.Text;
    // The refused statement leaves its transaction open; it has to end before the next case starts
    // one and before the bytes are compared.
    Run("ROLLBACK");
    FDatabase->FlushBuffers();
    EXPECT_TRUE(FileBytes(Path) == before) << c.Text;
  }
}

}  // namespace
}  // namespace qdb::test
