// A table written as an SQL script: the statements' exact text, names quoted where a
// bare name would read as something else, values and definitions in the forms the
// SQL parser reads back, and the table closed on every path.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "engine/components/table/QDBSqlScriptText.h"
#include "engine/foundation/values/QDBVariant.h"
#include "platform/data/DatabaseError.h"
#include "platform/rtl/DateTime.h"
#include "platform/text/CodePage.h"
#include "tests/engine/components/table/TableFixture.h"
#include "tests/engine/storage/expressions/TestExpressionService.h"
#include "tests/support/StringStream.h"

namespace qdb::test {
namespace {


// Exports small tables as SQL scripts and compares the text, mostly character by character. The
// builders return a closed table, because an export refuses an open one, and the export options
// set on the table choose which statements appear. The script comes out in three ways: as a wide
// string, into a stream in the code page, or into a file. Ansi brings the wide form to the code
// page, so that one expected text serves all three. The later tests make an export fail and check
// the table, the stream and the file it leaves.
std::string Ansi(const std::u16string& Text) { return plat::WideToAnsi(Text); }

// The lines of Script, each of which must end with CR LF.
std::vector<std::string> Lines(const std::string& Script) {
  // Text after the last CR LF gets no entry in the result, so the check on start is what reveals
  // it. For "a\r\n\r\n" the lines are "a" and "", and start ends at 5, the size of the script.
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (std::size_t end; (end = Script.find("\r\n", start)) != std::string::npos; start = end + 2)
    lines.push_back(Script.substr(start, end - start));
  EXPECT_EQ(start, Script.size()) << "the script ends without CR LF";
  return lines;
}

class SqlExportTest : public TableOnEveryDatabase {
protected:
  // The table of the example: Items (ID AUTOINC, Name VARCHAR(20) NOT NULL), primary
  // index idxID, holding (1, Soup).
  std::unique_ptr<TQDBTable> ItemsTable(const std::string& Name = "Items") {
    auto table = NewTable(Name);
    table->AdvFieldDefs().Add("ID", aftAutoInc, 0, false);
    table->AdvFieldDefs().Add("Name", aftString, 20, true);
    table->AdvIndexDefs().Add("idxID", "ID", plat::ixPrimary);
    table->CreateTable();
    table->Open();
    table->Insert();
    // ID is left unset: the AUTOINC column supplies the 1 that the expected INSERT shows.
    table->FieldByName("Name")->SetAsString("Soup");
    table->Post();
    table->Close();
    return table;
  }

  // Texts (ID, Wide WIDESTRING(20)) holding (1, "Щи") and (2, a character outside
  // the code page).
  std::unique_ptr<TQDBTable> TextsTable() {
    auto table = NewTable("Texts");
    table->AdvFieldDefs().Add("ID", aftInteger, 0, false);
    table->AdvFieldDefs().Add("Wide", aftWideString, 20, false);
    table->CreateTable();
    table->Open();
    // The row the code page cannot hold comes second, so an export into a stream has a good row to
    // write before it fails.
    for (const auto& [id, text] : std::vector<std::pair<int, std::u16string>>{{1, u"Щи"}, {2, u"a中b"}}) {
      table->Insert();
      table->FieldByName("ID")->SetAsInteger(id);
      table->FieldByName("Wide")->SetAsWideString(text);
      table->Post();
    }
    table->Close();
    return table;
  }
};

INSTANTIATE_TEST_SUITE_P(Databases, SqlExportTest, ::testing::Values("MEMORY", "TEMP", "Book"));

TEST_P(SqlExportTest, TheItemsExampleIsWrittenByteForByte) {
  auto table = ItemsTable();
  // Structure and AddDropTable keep their defaults, and the expected text shows both are on.
  table->ExportToSqlOptions().Data = true;
  table->ExportToSqlOptions().FieldNamesInInserts = true;
  StringStream stream;
  table->ExportToSQL(stream);
  // The space after "NOT NULL," belongs to the format: the last field line ends in a comma and a
  // space when an index follows, while the field lines before it end in a bare comma.
  EXPECT_EQ(stream.Data,
            "DROP TABLE Items;\r\n"
            "CREATE TABLE Items (\r\n"
            "  ID AUTOINC,\r\n"
            "  Name VARCHAR(20) NOT NULL, \r\n"
            "  PRIMARY KEY idxID (ID)\r\n"
            ");\r\n"
            "INSERT INTO Items (ID, Name) values (1, 'Soup');\r\n"
            "\r\n");
  EXPECT_FALSE(table->Active());
  // This second export can run only because the first one left the table closed.
  EXPECT_EQ(Ansi(table->ExportToSQL()), stream.Data);
}

TEST_P(SqlExportTest, OptionsChooseTheStatements) {
  struct Case {
    bool Structure, AddDropTable, Data, FieldNames;
    std::vector<std::string> Lines;
  };
  // The first case asks for DROP TABLE but gets none, since that statement goes out only together
  // with the structure. With everything off, the script is still one empty line. The table is
  // called Order, a reserved word, so each statement must quote it.
  const std::vector<Case> cases = {
      {false, true, true, false, {"INSERT INTO 'Order' values (1, 'Soup');", ""}},
      {false, false, false, false, {""}},
      {true, false, false, false, {"CREATE TABLE 'Order' (", "  ID AUTOINC,", "  Name VARCHAR(20) NOT NULL, ",
                                   "  PRIMARY KEY idxID (ID)", ");", ""}},
  };
  auto table = ItemsTable("Order");
  for (const Case& c : cases) {
    // A fresh object with all four switches assigned keeps one case from leaking into the next.
    TQDBExportToSqlOptions options;
    options.Structure = c.Structure;
    options.AddDropTable = c.AddDropTable;
    options.Data = c.Data;
    options.FieldNamesInInserts = c.FieldNames;
    table->SetExportToSqlOptions(options);
    EXPECT_EQ(Lines(Ansi(table->ExportToSQL())), c.Lines);
  }
}

TEST(QuoteSQLNameTest, QuotesEveryNameThatWouldReadAsSomethingElse) {
  // Reserved words are caught in either case, and a leading digit, a space or punctuation also
  // forces quotes. An apostrophe inside is doubled: it's becomes 'it''s'. Letters of the code page
  // beyond ASCII stay bare, and an empty name becomes a pair of quotes.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"Order", "'Order'"}, {"order", "'order'"}, {"a b", "'a b'"},   {"a-b", "'a-b'"},
      {"a.b", "'a.b'"},     {"a;b", "'a;b'"},     {"a:b", "'a:b'"},   {"1abc", "'1abc'"},
      {"it's", "'it''s'"},  {"Items", "Items"},   {"ID", "ID"},       {"_x1", "_x1"},
      {plat::WideToAnsi(u"Рецепты"), plat::WideToAnsi(u"Рецепты")}, {"", "''"},
  };
  for (const auto& [name, quoted] : cases) EXPECT_EQ(QuoteSQLName(name), quoted) << name;
}

// Bytes into the dataset's first field through the engine's field access.
void SetBytes(plat::TField& Field, const std::string& Bytes) {
  TQDBVariant value;
  value.SetData(Bytes.data(), static_cast<std::int32_t>(Bytes.size()), bftBytes, true);
  // The value goes to field 0 whichever field is passed, so this suits only a table whose target
  // is the first column. The cast requires that the field belongs to a TQDBDataSet.
  static_cast<TQDBDataSet*>(Field.DataSet())->SetFieldValue(value, 0, true);
}

// A table of one column of Type (Size) holding the values Fill writes, one per row.
struct ValueCase {
  TQDBAdvancedFieldType Type;
  std::int32_t Size;
  // Runs between Insert and Post, so it only has to set the field.
  std::function<void(plat::TField&)> Fill;
  // The exact literal expected between the parentheses of the INSERT.
  std::string Written;
};

TEST_P(SqlExportTest, ValuesAreWrittenAsTheParserReadsThem) {
  // The length is given because the second byte is zero, which would otherwise end the string
  // after "z". The four bytes 7A 00 01 FF are egAB/w== in Base64.
  const std::string bytes("z\0\x01\xFF", 4);
  // Several values sit at an edge: -9000000000 needs more than 32 bits, 4000000000 does not fit a
  // signed 32-bit integer, and 1.0 / 3 is written with 16 digits. The time loses its 500
  // milliseconds, and a line break inside a string goes out as it is, not escaped.
  const std::vector<ValueCase> cases = {
      {aftInteger, 0, [](plat::TField& F) { F.Clear(); }, "NULL"},
      {aftString, 20, [](plat::TField& F) { F.SetAsString("it's"); }, "'it''s'"},
      {aftString, 20, [](plat::TField& F) { F.SetAsString("a\r\nb"); }, "'a\r\nb'"},
      {aftMemo, 0, [](plat::TField& F) { F.SetAsString("x'y"); }, "'x''y'"},
      {aftInteger, 0, [](plat::TField& F) { F.SetAsInteger(-7); }, "-7"},
      {aftLargeint, 0, [](plat::TField& F) { F.SetAsLargeInt(-9000000000LL); }, "-9000000000"},
      {aftCardinal, 0, [](plat::TField& F) { F.SetAsLargeInt(4000000000LL); }, "4000000000"},
      {aftDouble, 0, [](plat::TField& F) { F.SetAsFloat(1.5); }, "1.5"},
      {aftDouble, 0, [](plat::TField& F) { F.SetAsFloat(0.1); }, "0.1"},
      {aftDouble, 0, [](plat::TField& F) { F.SetAsFloat(1.0 / 3); }, "0.3333333333333333"},
      {aftCurrency, 0, [](plat::TField& F) { F.SetAsFloat(12.25); }, "12.25"},
      {aftBoolean, 0, [](plat::TField& F) { F.SetAsBoolean(true); }, "True"},
      {aftBoolean, 0, [](plat::TField& F) { F.SetAsBoolean(false); }, "False"},
      {aftDate, 0, [](plat::TField& F) { F.SetAsDateTime(plat::EncodeDate(2026, 12, 5)); }, "'2026-12-05'"},
      {aftTime, 0, [](plat::TField& F) { F.SetAsDateTime(plat::EncodeTime(7, 5, 9, 500)); },
       "ToDate('07:05:09','HH24:NN:SS')"},
      {aftDateTime, 0,
       [](plat::TField& F) { F.SetAsDateTime(plat::EncodeDate(2026, 1, 2) + plat::EncodeTime(23, 59, 58, 0)); },
       "'2026-01-02 23:59:58'"},
      {aftBlob, 0,
       [&](plat::TField& F) {
         F.DataSet()->CreateBlobStream(&F, plat::TBlobStreamMode::bmWrite)->WriteBuffer(bytes.data(), 4);
       },
       "MimeToBin('egAB/w==')"},
      {aftBytes, 4, [&](plat::TField& F) { SetBytes(F, bytes); }, "MimeToBin('egAB/w==')"},
  };
  for (const ValueCase& c : cases) {
    SCOPED_TRACE(std::string(SqlTypeName(c.Type)) + " " + c.Written);
    auto table = NewTable("Vals");
    table->AdvFieldDefs().Add("V", c.Type, c.Size, false);
    table->CreateTable();
    table->Open();
    table->Insert();
    c.Fill(*table->Fields()[0]);
    table->Post();
    table->Close();
    TQDBExportToSqlOptions options;
    // With the structure off, the script is a single INSERT and the closing empty line, so the
    // comparison below covers the literal alone.
    options.Structure = false;
    options.Data = true;
    table->SetExportToSqlOptions(options);
    EXPECT_EQ(Ansi(table->ExportToSQL()), "INSERT INTO Vals values (" + c.Written + ");\r\n\r\n");
    // Each round creates Vals again with another column type, so the name must be free.
    table->DeleteTable();
  }
}

TEST_P(SqlExportTest, DefinitionsAreWrittenAsCreateTableReadsThem) {
  // Declared before the table, so it is destroyed after it and stays registered while the defaults
  // are handled.
  TRegisteredExpressionService<TTestExpressionService> expressions;
  auto table = NewTable("Defs");
  auto& fields = table->AdvFieldDefs();
  // The default is itself a double-quoted literal with its inner quotes doubled. It stands for
  // it's "x", which the script writes in single quotes with the apostrophe doubled.
  fields.Add("Quoted", aftString, 20, false).DefaultValue().SetAsWideString(u"\"it's \"\"x\"\"\"");
  // This is written as quoted text, whereas the next two defaults, 40+2 and 'ab'||'cdefgh', go out
  // unchanged as expressions.
  fields.Add("Plain", aftString, 20, false).DefaultValue().SetAsAnsiString("it's");
  fields.Add("Calc", aftInteger, 0, false).DefaultValue().SetAsAnsiString("40+2");
  fields.Add("Joined", aftString, 20, false).DefaultValue().SetAsAnsiString("'ab'||'cdefgh'");
  auto& real = fields.Add("Real", aftDouble, 0, false);
  real.DefaultValue().SetAsDouble(1.5);
  real.MinValue().SetAsDouble(-2.25);
  real.MaxValue().SetAsDouble(1e6);
  // A required field with limits fixes the order of the clauses: DEFAULT, then NOT NULL, then
  // MINVALUE.
  auto& day = fields.Add("Day", aftDate, 0, true);
  day.DefaultValue().SetAsTDate(plat::EncodeDate(2026, 12, 12));
  day.MinValue().SetAsTDate(plat::EncodeDate(2000, 1, 1));
  fields.Add("Count", aftInteger, 0, false).MinValue().SetAsInteger(-5);
  fields.Add("Body", aftBlob, 0, false, caZLIB, 6);
  auto& indexes = table->AdvIndexDefs();
  indexes.Add("pk", "Count", plat::ixPrimary);
  indexes.Add("idxPlain", "Plain", 0);
  // The last two arguments name the descending and the case-insensitive columns. They are matched
  // without regard to case: "quoted" gives Quoted DESC and "PLAIN" gives Plain NOCASE.
  indexes.Add("by name", "Plain;Quoted", plat::ixUnique, false, "quoted", "PLAIN");
  table->CreateTable();
  table->ExportToSqlOptions().AddDropTable = false;
  // Adds the block size, algorithm and mode to the Body column; the block size was not set above,
  // so 102400 is the default.
  table->ExportToSqlOptions().BlobSettings = true;
  EXPECT_EQ(Lines(Ansi(table->ExportToSQL())),
            (std::vector<std::string>{
                "CREATE TABLE Defs (",
                "  Quoted VARCHAR(20) DEFAULT 'it''s \"x\"',",
                "  Plain VARCHAR(20) DEFAULT 'it''s',",
                "  Calc INTEGER DEFAULT 40+2,",
                "  Joined VARCHAR(20) DEFAULT 'ab'||'cdefgh',",
                "  'Real' FLOAT DEFAULT 1.5 MINVALUE -2.25 MAXVALUE 1e+06,",
                "  'Day' DATE DEFAULT '2026-12-12' NOT NULL MINVALUE '2000-01-01',",
                "  'Count' INTEGER MINVALUE -5,",
                "  Body BLOB BLOBBlockSize 102400 BLOBCompressionAlgorithm ZLIB BLOBCompressionMode 6, ",
                "  PRIMARY KEY pk ('Count'), ",
                "  INDEX idxPlain (Plain), ",
                "  UNIQUE INDEX 'by name' (Plain NOCASE, Quoted DESC)",
                ");",
                "",
            }));
}

TEST_P(SqlExportTest, TemporaryIndexesAreLeftOut) {
  auto table = ItemsTable();
  table->Open();
  bool created = false;
  plat::TStringList names, order, cases;
  // The three lists run in parallel, one entry for each column of the wanted index.
  names.Add("Name");
  order.Add("ASC");
  cases.Add("CS");
  table->FindOrCreateIndex(names, order, cases, created);
  table->Close();
  // Without a newly made index the checks below would pass and prove nothing.
  ASSERT_TRUE(created);
  const std::string script = Ansi(table->ExportToSQL());
  EXPECT_EQ(script.find("TEMPORARY_INDEX_"), std::string::npos) << script;
  // Looks for the column list too, in case the index were written under another name.
  EXPECT_EQ(script.find("(Name)"), std::string::npos) << script;
}

TEST_P(SqlExportTest, AStreamTakesTheCodePageAndRefusesWhatItCannotHold) {
  auto table = TextsTable();
  table->ExportToSqlOptions().Data = true;
  // The wide form holds both rows, so the failure below comes from the code page and not from the
  // data.
  EXPECT_NE(table->ExportToSQL().find(u"'a中b'"), std::u16string::npos);
  StringStream stream;
  try {
    table->ExportToSQL(stream);
    FAIL() << "the export went through";
  } catch (const plat::EDatabaseError& e) {
    EXPECT_STREQ(e.what(), "Column 'Wide' of row 2 of table 'Texts' holds a character the code page has no byte for");
  }
  EXPECT_FALSE(table->Active());
  // What was written before the failure stays in the stream: row 1 is there although the export
  // threw.
  EXPECT_NE(stream.Data.find(plat::WideToAnsi(u"'Щи'")), std::string::npos);
}

// A stream that refuses every byte after its first Limit.
class FailingStream : public StringStream {
public:
  explicit FailingStream(std::size_t Limit) : FLimit(Limit) {}
  std::int32_t Write(const void* Buffer, std::int32_t Count) override {
    // A write that would cross the limit is refused whole, never cut short, so Data does not grow
    // past FLimit.
    if (Data.size() + static_cast<std::size_t>(Count) > FLimit) return 0;
    return StringStream::Write(Buffer, Count);
  }

private:
  std::size_t FLimit;
};

TEST_P(SqlExportTest, AFailedExportLeavesTheTableClosedAndTheFileAsItWas) {
  auto table = ItemsTable();
  table->ExportToSqlOptions().Data = true;
  // The first two lines of the script take 19 + 22 = 41 bytes, so a limit of 40 fails however the
  // script is split into writes.
  FailingStream stream(40);
  EXPECT_THROW(table->ExportToSQL(stream), plat::EWriteError);
  EXPECT_FALSE(table->Active());

  table->Open();
  // An open table is refused and not closed on the caller's behalf, hence the Close that follows.
  EXPECT_THROW(table->ExportToSQL(), plat::EDatabaseError);
  table->Close();

  table = TextsTable();
  table->ExportToSqlOptions().Data = true;
  const std::string file = (std::filesystem::path(Path).parent_path() / "items.sql").string();
  // The temporary stream closes at the end of the statement, so the old text is on disk before the
  // export starts.
  std::ofstream(file, std::ios::binary) << "old";
  // The export breaks at row 2. The file must still read "old" afterwards, so it may not be
  // emptied or partly overwritten before the whole script has been converted.
  EXPECT_THROW(table->ExportToSQL(file), plat::EDatabaseError);
  EXPECT_FALSE(table->Active());
  std::ifstream in(file, std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "old");
}

TEST_P(SqlExportTest, AFileTakesTheWholeScript) {
  auto table = ItemsTable();
  const std::string file = (std::filesystem::path(Path).parent_path() / "items.sql").string();
  // Existing content must be replaced, not added to; the comparison of the whole file would show
  // anything left of it.
  std::ofstream(file, std::ios::binary) << "an older and much longer script";
  table->ExportToSQL(file);
  std::ifstream in(file, std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), Ansi(table->ExportToSQL()));
}

}  // namespace
}  // namespace qdb::test

