// Defaults of BLOB, text BLOB and wide text BLOB columns in a new record of the table
// component: literals and expressions, the latter evaluated for each record, written
// into the field of the column's name, and a failing expression failing the insert.
#include <gtest/gtest.h>

#include <string>

#include "engine/foundation/memory/QDBException.h"
#include "platform/data/BlobField.h"
#include "platform/data/IntegerField.h"
#include "platform/text/CodePage.h"
#include "tests/engine/components/table/TableFixture.h"
#include "tests/engine/storage/expressions/TestExpressionService.h"
#include "tests/support/QDBAsserts.h"

namespace qdb::test {
namespace {

// The expressions of the test service, and two more: "NEXT()" gives "n1", "n2", ...
// anew at each evaluation; "FAIL()" raises.
class CountingExpression : public TTestExpression {
public:
  bool ParseForDefaultValueExpression(const std::string& DefaultValue) override {
    FText = DefaultValue;
    return IsOwnText(DefaultValue) || TTestExpression::ParseForDefaultValueExpression(DefaultValue);
  }
  TQDBVariant* GetValue(bool TrueFalseNullLogic) override {
    if (FText == "FAIL()") throw EQDBException(30999, "The default cannot be computed");
    if (FText != "NEXT()") return TTestExpression::GetValue(TrueFalseNullLogic);
    FValue.Clear(bftVarchar);
    FValue.SetAsAnsiString("n" + std::to_string(++Evaluations()));
    return &FValue;
  }
  static bool IsOwnText(const std::string& Text) { return Text == "NEXT()" || Text == "FAIL()"; }
  // The evaluations of "NEXT()" so far; each test starts it from 0.
  static int& Evaluations() {
    static int evaluations = 0;
    return evaluations;
  }

private:
  std::string FText;
  TQDBVariant FValue;
};

class CountingExpressionService : public TTestExpressionService {
public:
  std::unique_ptr<TQDBBaseExpression> Create() override { return std::make_unique<CountingExpression>(); }
  bool IsDefaultValueExpression(const TQDBVariant& Value) override {
    return (Value.IsStringDataType() && !Value.IsNull() && CountingExpression::IsOwnText(Value.AsAnsiString())) ||
           TTestExpressionService::IsDefaultValueExpression(Value);
  }
};

class TableBlobDefaultsTest : public TableOnEveryDatabase {
protected:
  // Recipes: ID, Picture (BLOB) "raw bytes", Note (text BLOB) with NoteDefault, Title
  // (wide text BLOB) "Щи" in the engine's code page.
  void MakeRecipes(const std::string& NoteDefault) {
    auto maker = NewTable("Recipes");
    maker->AdvFieldDefs().Add("ID", aftInteger, 0, false);
    maker->AdvFieldDefs().Add("Picture", aftBlob, 0, false).DefaultValue().SetAsAnsiString("raw bytes");
    maker->AdvFieldDefs().Add("Note", aftMemo, 0, false).DefaultValue().SetAsAnsiString(NoteDefault);
    maker->AdvFieldDefs().Add("Title", aftWideMemo, 0, false).DefaultValue().SetAsAnsiString(plat::WideToAnsi(u"Щи"));
    maker->CreateTable();
    Table = NewTable("Recipes");
  }

  TRegisteredExpressionService<CountingExpressionService> Expressions;
  std::unique_ptr<TQDBTable> Table;
};

INSTANTIATE_TEST_SUITE_P(Databases, TableBlobDefaultsTest, ::testing::Values("MEMORY", "TEMP", "Book"));

TEST_P(TableBlobDefaultsTest, ANewRecordShowsEveryBlobDefaultBeforeItIsPosted) {
  MakeRecipes("NEXT()");
  CountingExpression::Evaluations() = 0;
  Table->Open();
  for (int id = 1; id <= 2; ++id) {
    SCOPED_TRACE("record " + std::to_string(id));
    Table->Insert();
    EXPECT_EQ(Table->FieldByName("Picture")->AsString(), "raw bytes");
    EXPECT_EQ(Table->FieldByName("Note")->AsString(), "n" + std::to_string(id)) << "evaluated for each record";
    EXPECT_EQ(Table->FieldByName("Title")->AsWideString(), u"Щи");
    Table->FieldByName("ID")->SetAsInteger(id);
    Table->Post();
  }
  Table->Close();
  Table->Open();
  Table->Last();
  EXPECT_EQ(Table->FieldByName("ID")->AsInteger(), 2);
  EXPECT_EQ(Table->FieldByName("Note")->AsString(), "n2");
  EXPECT_EQ(Table->FieldByName("Title")->AsWideString(), u"Щи");
}

TEST_P(TableBlobDefaultsTest, PersistentFieldsTakeTheDefaultsOfTheirOwnColumns) {
  MakeRecipes("plain note");
  // Another order than the columns', and Picture left out.
  auto* title = new plat::TWideMemoField(Table.get());
  title->SetFieldName("Title");
  title->SetDataSet(Table.get());
  auto* note = new plat::TMemoField(Table.get());
  note->SetFieldName("Note");
  note->SetDataSet(Table.get());
  auto* id = new plat::TIntegerField(Table.get());
  id->SetFieldName("ID");
  id->SetDataSet(Table.get());
  Table->Open();
  Table->Insert();
  EXPECT_EQ(title->AsWideString(), u"Щи");
  EXPECT_EQ(note->AsString(), "plain note");
  EXPECT_TRUE(id->IsNull());
  Table->Cancel();
}

TEST_P(TableBlobDefaultsTest, AFailingDefaultExpressionFailsTheInsert) {
  MakeRecipes("FAIL()");
  Table->Open();
  EXPECT_QDB_ERROR(Table->Insert(), 30999, "The default cannot be computed - Native error: 30999");
  EXPECT_EQ(Table->State(), plat::dsBrowse);
  EXPECT_EQ(Table->RecordCount(), 0);
}

}  // namespace
}  // namespace qdb::test
