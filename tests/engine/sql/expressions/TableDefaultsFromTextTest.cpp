// Column defaults read by the real expression service in a new record of the table
// component: a literal stays a literal, an expression is evaluated (BLOB, text BLOB
// and wide text BLOB columns included), one giving null leaves the field null, and a
// value longer than its field fails the insert and keeps the table as it was.

#include <gtest/gtest.h>

#include <string>

#include "platform/text/CodePage.h"
#include "tests/engine/components/table/TableFixture.h"
#include "tests/support/QDBAsserts.h"

namespace qdb::test {
namespace {

class TableDefaultsFromTextTest : public TableOnEveryDatabase {
protected:
  // A closed table of one column of each kind, each with its default text.
  std::unique_ptr<TQDBTable> MakeTable(const std::string& ShortDefault) {
    auto maker = NewTable("Recipes");
    const auto add = [&](const char* Name, TQDBAdvancedFieldType Type, std::int32_t Size, const std::string& Default) {
      TQDBAdvFieldDef& def = maker->AdvFieldDefs().Add(Name, Type, Size, false);
      if (!Default.empty()) def.DefaultValue().SetAsAnsiString(Default);
    };
    add("ID", aftInteger, 0, "");
    add("Literal", aftString, 10, "tea time");
    add("Sum", aftInteger, 0, "40 + 2");
    add("Nothing", aftInteger, 0, "NULL");
    add("Joined", aftString, 10, "'ab' || 'cdefgh'");
    add("Short", aftString, 3, ShortDefault);
    add("Picture", aftBlob, 0, "'raw' || ' bytes'");
    add("Note", aftMemo, 0, "UPPER('note')");
    add("Title", aftWideMemo, 0, plat::WideToAnsi(u"'Щ' || 'и'"));
    maker->CreateTable();
    return NewTable("Recipes");
  }
};

INSTANTIATE_TEST_SUITE_P(Databases, TableDefaultsFromTextTest, ::testing::Values("MEMORY", "TEMP", "Book"));

TEST_P(TableDefaultsFromTextTest, ANewRecordShowsLiteralsAndEvaluatedExpressions) {
  auto table = MakeTable("'ab'");
  table->Open();
  table->Insert();
  EXPECT_EQ(table->FieldByName("Literal")->AsString(), "tea time");
  EXPECT_EQ(table->FieldByName("Sum")->AsInteger(), 42);
  EXPECT_TRUE(table->FieldByName("Nothing")->IsNull());
  EXPECT_EQ(table->FieldByName("Joined")->AsString(), "abcdefgh");
  EXPECT_EQ(table->FieldByName("Short")->AsString(), "ab");
  EXPECT_EQ(table->FieldByName("Picture")->AsString(), "raw bytes");
  EXPECT_EQ(table->FieldByName("Note")->AsString(), "NOTE");
  EXPECT_EQ(table->FieldByName("Title")->AsWideString(), u"Щи");
  table->FieldByName("ID")->SetAsInteger(1);
  table->Post();
  table->Close();
  table->Open();
  EXPECT_EQ(table->RecordCount(), 1);
  EXPECT_EQ(table->FieldByName("Sum")->AsInteger(), 42);
  EXPECT_EQ(table->FieldByName("Note")->AsString(), "NOTE");
}

TEST_P(TableDefaultsFromTextTest, ADefaultLongerThanItsFieldFailsTheInsert) {
  for (const char* tooLong : {"'abcd'", "'ab' || 'cd'"}) {
    SCOPED_TRACE(tooLong);
    auto table = MakeTable(tooLong);
    table->Open();
    EXPECT_QDB_ERROR(table->Insert(), 20056, "Buffer size exceeded - Native error: 20056");
    EXPECT_EQ(table->State(), plat::dsBrowse);
    EXPECT_EQ(table->RecordCount(), 0);
    table->Close();
    table->DeleteTable();
  }
}

}  // namespace
}  // namespace qdb::test
