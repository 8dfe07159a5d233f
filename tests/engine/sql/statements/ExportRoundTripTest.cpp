// A table written as an SQL script and the script run again: the table it makes has
// the same stored definitions and rows, byte for byte, and writes the same script.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "engine/foundation/values/QDBVariant.h"
#include "platform/data/DatabaseError.h"
#include "platform/rtl/DateTime.h"
#include "platform/text/CodePage.h"
#include "tests/engine/sql/statements/StatementFixture.h"
#include "tests/support/StringStream.h"

namespace qdb::test {
namespace {

// Every declared type, defaults of each kind, negative and fractional limits and
// indexes of each kind.
const char* const kCreateKinds =
    "CREATE TABLE Kinds (ID AUTOINC, C CHAR(5), S VARCHAR(30) DEFAULT 'it''s \"q\"', WC WIDECHAR(5), "
    "WS WIDESTRING(20), SI SHORTINT, SM SMALLINT MINVALUE -5 MAXVALUE 500, I INTEGER, L LARGEINT, B BYTE, "
    "W WORD, CA CARDINAL, SG SINGLE, F FLOAT DEFAULT 2 MINVALUE -2.5 MAXVALUE 1000.25, E EXTENDED, "
    "LG LOGICAL, CU CURRENCY, D DATE DEFAULT '2026-12-12', T TIME, DT DATETIME DEFAULT NOW, TS TIMESTAMP, "
    "BT BYTES(4), VB VARBYTES(8), BL BLOB, G GRAPHIC, M MEMO, FM FORMATTEDMEMO, WM WIDEMEMO, GU GUID, "
    "PRIMARY KEY pk (ID), UNIQUE INDEX (WS DESC), INDEX byName (S NOCASE, I DESC))";

// Writes a value as its type number and then its bytes in hex, so equal bytes of different types
// still differ. A 32-bit 300 stored low byte first ends in "2c 1 0 0 "; bytes are not padded, the
// space keeps them apart. Reading through unsigned char keeps a byte such as 0xFF from printing
// sign-extended.
std::string Hex(const TQDBVariant& Value) {
  if (Value.IsNull()) return "NULL";
  std::ostringstream text;
  text << int(Value.DataType()) << ':';
  const auto* bytes = static_cast<const unsigned char*>(Value.pData());
  for (std::int32_t i = 0; i < Value.DataSize(); ++i) text << std::hex << int(bytes[i]) << ' ';
  return text.str();
}

// Each test makes the table Kinds, takes a snapshot, exports it, runs the script and takes the
// snapshot again, in memory and on the file.
class ExportRoundTripTest : public StatementTest, public ::testing::WithParamInterface<std::string> {
protected:
  void SetUp() override {
    StatementTest::SetUp();
    UseQueryAlias(GetParam());
  }
  void TearDown() override {
    // Drops the table while the fixture can still run statements; in MEMORY it would otherwise
    // meet the next test's CREATE TABLE.
    Run("DROP TABLE IF EXISTS Kinds");
    StatementTest::TearDown();
  }

  // Hands the UTF-16 text straight to the processor. Run takes narrow text, in which characters
  // outside the code page, such as 中, would be lost.
  void RunScript(const std::u16string& Script) {
    TQDBLocalSQLProcessor processor(*Query);
    processor.PrepareStatement(Script);
    processor.OpenQuery();
  }

  // Rows holding nulls, apostrophes, line breaks, Cyrillic, characters outside the
  // code page and a BLOB. Byte strings and BLOBs with zero bytes do not come back
  // through INSERT yet: it cuts a binary value at its first zero byte.
  void FillKinds() {
    auto table = NewTable("Kinds");
    table->Open();
    // Defaults only, but the time NOW gives: the script carries no milliseconds.
    table->Insert();
    table->FieldByName("DT")->SetAsDateTime(plat::EncodeDate(2026, 1, 1));
    table->Post();
    std::string blob(300, '\x7F');
    // Every third byte becomes 1 + i % 251, between 1 and 251 and so never zero: i = 0 gives 1, i
    // = 252 gives 2. The rest stay 0x7F.
    for (std::size_t i = 0; i < blob.size(); i += 3) blob[i] = static_cast<char>(1 + i % 251);
    for (int row = 1; row <= 2; ++row) {
      table->Insert();
      auto field = [&](const char* Name) { return table->FieldByName(Name); };
      field("C")->SetAsString("Ab");
      // Row 1 tests quoting and line breaks, row 2 Cyrillic text in the code page.
      field("S")->SetAsString(row == 1 ? "it's\r\nline" : plat::WideToAnsi(u"Щи да каша"));
      field("WC")->SetAsWideString(u"中");
      field("WS")->SetAsWideString(row == 1 ? u"Щи 中 'x'" : u"\"q\"");
      field("SI")->SetAsInteger(-5 * row);
      field("SM")->SetAsInteger(300);
      field("I")->SetAsInteger(-2000000000);
      field("L")->SetAsLargeInt(-9000000000000LL * row);
      field("B")->SetAsInteger(255);
      field("W")->SetAsInteger(65535);
      // Above the signed 32-bit maximum of 2147483647, so it has to be set as a large integer.
      field("CA")->SetAsLargeInt(4000000000LL);
      field("SG")->SetAsFloat(0.1);
      // 1/3 has no finite decimal form, so the script must write enough digits to give back the
      // same bytes. Both values lie within the column's limits, -2.5 and 1000.25.
      field("F")->SetAsFloat(row == 1 ? 1.0 / 3 : -2.25);
      field("E")->SetAsFloat(1e-300);
      field("LG")->SetAsBoolean(row == 1);
      field("CU")->SetAsFloat(12.34);
      field("D")->SetAsDateTime(plat::EncodeDate(1999, 2, 28));
      field("T")->SetAsDateTime(plat::EncodeTime(23, 5, 7, 0));
      field("DT")->SetAsDateTime(plat::EncodeDate(2026, 12, 12) + plat::EncodeTime(1, 2, 3, 0));
      field("TS")->SetAsDateTime(plat::EncodeDate(2000, 1, 1));
      // The stream is a temporary that ends with this statement, so the BLOB is written and its
      // stream closed before Post.
      table->CreateBlobStream(field("BL"), plat::TBlobStreamMode::bmWrite)
          ->WriteBuffer(blob.data(), static_cast<std::int32_t>(blob.size()));
      field("M")->SetAsString("memo 'quoted'\r\n");
      field("FM")->SetAsString("{\\rtf1}");
      field("WM")->SetAsWideString(u"Щи 中 'x'\r\n");
      field("GU")->SetAsString("{00000000-0000-0000-0000-000000000001}");
      table->Post();
    }
  }

  // The stored definitions and every row.
  std::vector<std::string> Snapshot() {
    // Lists fields, then indexes, then rows in the order the open table gives them, so two
    // snapshots match only if that order matches too.
    auto table = NewTable("Kinds");
    table->Open();
    std::vector<std::string> lines;
    for (int i = 0; i < table->AdvFieldDefs().Count(); ++i) {
      const TQDBAdvFieldDef& f = table->AdvFieldDefs().GetFieldDef(i);
      std::ostringstream text;
      text << f.Name << ' ' << int(f.DataType) << ' ' << f.Size << ' ' << f.Required << ' '
           << Hex(f.DefaultValue()) << '|' << Hex(f.MinValue()) << '|' << Hex(f.MaxValue()) << ' '
           << int(f.BLOBCompressionAlgorithm) << int(f.BLOBCompressionMode) << ' ' << f.BLOBBlockSize;
      lines.push_back(text.str());
    }
    for (int i = 0; i < table->AdvIndexDefs().Count(); ++i) {
      const TQDBAdvIndexDef& x = table->AdvIndexDefs().GetIndexDef(i);
      lines.push_back(x.Name + "(" + x.Fields + "|" + x.DescFields + "|" + x.CaseInsFields + "|" +
                      std::to_string(x.Options) + ")");
    }
    for (table->First(); !table->Eof(); table->Next()) {
      std::string row;
      for (int i = 0; i < table->AdvFieldDefs().Count(); ++i) {
        TQDBVariant value;
        table->GetFieldValue(value, i, true);
        row += Hex(value) + ";";
      }
      lines.push_back(row);
    }
    return lines;
  }

  std::u16string Export() {
    auto table = NewTable("Kinds");
    table->ExportToSqlOptions().Data = true;
    // Snapshot compares each field's BLOB compression and block size, so the script has to carry
    // them.
    table->ExportToSqlOptions().BlobSettings = true;
    return table->ExportToSQL();
  }
};

INSTANTIATE_TEST_SUITE_P(Places, ExportRoundTripTest, ::testing::Values("MEMORY", "Book"));

TEST_P(ExportRoundTripTest, TheScriptMakesTheSameTableAgain) {
  Run(kCreateKinds);
  FillKinds();
  const std::vector<std::string> before = Snapshot();
  const std::u16string script = Export();
  // Kinds still exists at this point, and a plain CREATE TABLE would be refused, so the script has
  // to remove the old table itself.
  RunScript(script);
  const std::vector<std::string> after = Snapshot();
  // Stops the test on a different length, since the loop below indexes both lists by the size of
  // one.
  ASSERT_EQ(after.size(), before.size());
  for (std::size_t i = 0; i < after.size(); ++i) EXPECT_EQ(after[i], before[i]);
  // Exporting the remade table must give the identical text, which also covers whatever the
  // snapshot does not list.
  EXPECT_EQ(Export(), script);
}

TEST_P(ExportRoundTripTest, AFileInTheCodePageRunsAgainWhenTheTextFitsIt) {
  Run("CREATE TABLE Kinds (ID INTEGER, S VARCHAR(20) DEFAULT 'it''s', WS WIDESTRING(20), PRIMARY KEY (ID))");
  // Run takes text in the code page, so the Cyrillic literals are converted first; they reach both
  // a narrow and a wide column.
  Run(plat::WideToAnsi(u"INSERT INTO Kinds VALUES (1, 'Щи', 'каша'), (2, NULL, 'a''b')"));
  const std::vector<std::string> before = Snapshot();
  auto table = NewTable("Kinds");
  table->ExportToSqlOptions().Data = true;
  StringStream stream;
  // This overload writes to a stream, whose bytes then go through Run as narrow text; that works
  // because the rows hold no character outside the code page.
  table->ExportToSQL(stream);
  Run(stream.Data);
  EXPECT_EQ(Snapshot(), before);
}

}  // namespace
}  // namespace qdb::test
