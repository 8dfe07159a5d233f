// Creating tables through the table component: the three ways of giving definitions,
// the rules they go through, and the refusals.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/foundation/memory/QDBException.h"
#include "tests/engine/components/table/TableFixture.h"
#include "tests/engine/storage/expressions/TestExpressionService.h"
#include "tests/support/QDBAsserts.h"

namespace qdb::test {
namespace {

// Turns the definition lists of a table component into plain strings, so that a whole layout can
// be compared at once. Each test of a successful layout fills the framework lists, the engine
// lists or both, calls CreateTable, and checks how the lists on the creating component were
// rewritten. A second component then opens the stored table, which shows that the same layout
// reached the database. The refusals are checked on the error, on the table not existing and on
// the database-use flags being clear.
std::vector<std::string> FieldDefNames(TQDBTable& Table) {
  std::vector<std::string> names;
  for (int i = 0; i < Table.FieldDefs().Count(); ++i) names.push_back(Table.FieldDefs()[i].Name());
  return names;
}

std::vector<std::string> AdvFieldDefNames(TQDBTable& Table) {
  std::vector<std::string> names;
  for (int i = 0; i < Table.AdvFieldDefs().Count(); ++i) names.push_back(Table.AdvFieldDefs().GetFieldDef(i).Name);
  return names;
}

// One line per index in the form name:fields:options, for example "idxNote:Note;ID:0". The options
// are written as a number, so expected lines build theirs from the constant with to_string.
std::vector<std::string> IndexDefLines(TQDBTable& Table) {
  std::vector<std::string> lines;
  for (int i = 0; i < Table.IndexDefs().Count(); ++i)
    lines.push_back(Table.IndexDefs()[i].Name + ":" + Table.IndexDefs()[i].Fields + ":" +
                    std::to_string(Table.IndexDefs()[i].Options));
  return lines;
}

// Opens a fresh component on the stored table and checks that both list kinds
// describe it.
void ExpectStoredLayout(TQDBTable& Table, const std::vector<std::string>& Fields,
                        const std::vector<std::string>& Indexes) {
  // The lists are read only after opening, because a new component has none of its own; what they
  // hold then comes from the stored table.
  Table.Open();
  EXPECT_EQ(FieldDefNames(Table), Fields);
  EXPECT_EQ(AdvFieldDefNames(Table), Fields);
  EXPECT_EQ(IndexDefLines(Table), Indexes);
  // Closed again so that the caller can go on with the same component, as the test of normalized
  // lists does when it inserts a record.
  Table.Close();
}

using CreateTableTest = TableOnEveryDatabase;

INSTANTIATE_TEST_SUITE_P(Databases, CreateTableTest, ::testing::Values("MEMORY", "TEMP", "Book"));

TEST_P(CreateTableTest, FrameworkListsAloneDescribeTheNewTable) {
  auto table = NewTable("Recipes");
  table->FieldDefs().Add("ID", plat::ftInteger, 0, true);
  table->FieldDefs().Add("Name", plat::ftString, 20);
  // The size 5 is deliberately wrong. A GUID column gets 38, the length of the text form with its
  // braces and hyphens, and the correction is written back into the framework list.
  table->FieldDefs().Add("Key", plat::ftGuid, 5);
  table->IndexDefs().Add("idxID", "ID", plat::ixPrimary);
  table->CreateTable();
  EXPECT_EQ(table->FieldDefs()[2].Size(), 38);
  EXPECT_EQ(AdvFieldDefNames(*table), (std::vector<std::string>{"ID", "Name", "Key"}));
  EXPECT_EQ(table->AdvIndexDefs().GetIndexDef(0).Name, "idxID");
  auto reader = NewTable("Recipes");
  ExpectStoredLayout(*reader, {"ID", "Name", "Key"}, {"idxID:ID:" + std::to_string(plat::ixPrimary)});
}

TEST_P(CreateTableTest, EngineListsAloneAreNormalizedAndRebuildTheFrameworkLists) {
  // Must stay alive for the whole test: the service decides at creation that "40+2" is an
  // expression, and evaluates it when the reader inserts a record.
  TRegisteredTestExpressions expressions;
  auto table = NewTable("Recipes");
  table->AdvFieldDefs().Add("ID", aftInteger, 0, false);
  table->AdvFieldDefs().Add("Qty", aftInteger, 7, false).DefaultValue().SetAsAnsiString("5");
  table->AdvFieldDefs().Add("Note", aftString, 30, false).DefaultValue().SetAsAnsiString("");
  table->AdvFieldDefs().Add("Calc", aftInteger, 0, false).DefaultValue().SetAsAnsiString("40+2");
  table->AdvFieldDefs().Add("Key", aftGuid, 0, false);
  // The sizes belong to the columns in order. Note, a string, keeps its 8, while the 8 for the
  // integer ID is replaced by 20, which makes "8;20".
  table->AdvIndexDefs().Add("idxNote", "Note;ID", 0, false, {}, {}, "8;8");
  // No sizes are given here, and none are filled in: the list stays empty instead of being written
  // out for an unchanged column.
  table->AdvIndexDefs().Add("idxQty", "Qty", 0);
  table->CreateTable();

  const TQDBAdvFieldDefs& defs = table->AdvFieldDefs();
  EXPECT_EQ(defs.GetFieldDef(1).Size, 0) << "a size on a numeric column is dropped";
  // The default was given as the text "5" and is converted to the type of its column. The text
  // "40+2" is left as it is, since converting it would lose the expression.
  EXPECT_EQ(defs.GetFieldDef(1).DefaultValue().DataType(), bftSignedInt32);
  EXPECT_EQ(defs.GetFieldDef(1).DefaultValue().AsAnsiString(), "5");
  EXPECT_TRUE(defs.GetFieldDef(2).DefaultValue().IsNull()) << "empty text is no default";
  EXPECT_TRUE(defs.GetFieldDef(3).DefaultValue().IsStringDataType()) << "an expression stays text";
  EXPECT_EQ(defs.GetFieldDef(4).Size, 38);
  EXPECT_EQ(table->AdvIndexDefs().GetIndexDef(0).MaxIndexedSizes, "8;20");
  EXPECT_EQ(table->AdvIndexDefs().GetIndexDef(1).MaxIndexedSizes, "") << "no column changed";
  EXPECT_EQ(FieldDefNames(*table), (std::vector<std::string>{"ID", "Qty", "Note", "Calc", "Key"}));
  EXPECT_EQ(IndexDefLines(*table), (std::vector<std::string>{"idxNote:Note;ID:0", "idxQty:Qty:0"}));

  auto reader = NewTable("Recipes");
  ExpectStoredLayout(*reader, {"ID", "Qty", "Note", "Calc", "Key"}, {"idxNote:Note;ID:0", "idxQty:Qty:0"});
  reader->Open();
  // A new record shows the stored defaults at work: 5 from the converted literal, null from the
  // empty text and 42 from the expression.
  reader->Insert();
  EXPECT_EQ(reader->FieldByName("Qty")->AsInteger(), 5);
  EXPECT_TRUE(reader->FieldByName("Note")->IsNull());
  EXPECT_EQ(reader->FieldByName("Calc")->AsInteger(), 42);
  reader->Cancel();
}

TEST_P(CreateTableTest, EngineListsWinOverFrameworkListsThatAreFilledToo) {
  auto table = NewTable("Recipes");
  // Other and idxOther must vanish altogether. The two kinds of list are not merged: the framework
  // lists are thrown away and rebuilt from the engine lists.
  table->FieldDefs().Add("Other", plat::ftInteger);
  table->IndexDefs().Add("idxOther", "Other");
  table->AdvFieldDefs().Add("ID", aftInteger, 0, true);
  table->AdvFieldDefs().Add("Name", aftString, 40, false);
  table->AdvIndexDefs().Add("idxName", "Name", plat::ixUnique);
  table->CreateTable();
  EXPECT_EQ(FieldDefNames(*table), (std::vector<std::string>{"ID", "Name"}));
  EXPECT_EQ(IndexDefLines(*table), (std::vector<std::string>{"idxName:Name:" + std::to_string(plat::ixUnique)}));
  auto reader = NewTable("Recipes");
  ExpectStoredLayout(*reader, {"ID", "Name"}, {"idxName:Name:" + std::to_string(plat::ixUnique)});
}

TEST_P(CreateTableTest, FaultyDefinitionsAreRefusedBeforeAnythingIsStored) {
  // Fill is a plain function pointer, so the lambdas in the table below cannot capture anything.
  struct Case {
    const char* Title;
    void (*Fill)(TQDBAdvFieldDefs&);
    std::int32_t Code;
    std::string Message;
  };
  // FieldNo in the first message counts from 0, so the second column is reported as 1. The modes 0
  // and 10 lie just outside the accepted range of 1 to 9 on either side.
  const Case cases[] = {
      {"a column without a name", [](TQDBAdvFieldDefs& d) { d.Add("ID", aftInteger, 0, false); d.Add("", aftInteger, 0, false); },
       30499, "Missing field name. FieldNo=1, table 'Recipes' - Native error: 30499"},
      {"a string of size 0", [](TQDBAdvFieldDefs& d) { d.Add("Name", aftString, 0, false); },
       30453, "Cannot create table 'Recipes' with field: Name STRING(0) - Native error: 30453"},
      {"bytes of negative size", [](TQDBAdvFieldDefs& d) { d.Add("Raw", aftBytes, -3, false); },
       30453, "Cannot create table 'Recipes' with field: Raw BYTES(-3) - Native error: 30453"},
      {"a compressed BLOB with mode 0", [](TQDBAdvFieldDefs& d) { d.Add("Body", aftBlob, 0, false, caZLIB, 0); },
       20257, "Invalid BlobCompressionMode (must be in 1..9 range) for blob field 'Body'. Cannot create table "
              "'Recipes' - Native error: 20257"},
      {"a compressed BLOB with mode 10", [](TQDBAdvFieldDefs& d) { d.Add("Body", aftMemo, 0, false, caBZIP, 10); },
       20257, "Invalid BlobCompressionMode (must be in 1..9 range) for blob field 'Body'. Cannot create table "
              "'Recipes' - Native error: 20257"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Title);
    auto table = NewTable("Recipes");
    c.Fill(table->AdvFieldDefs());
    EXPECT_QDB_ERROR(table->CreateTable(), c.Code, c.Message);
    // The refusal comes before anything is stored, which also lets the next case use the same
    // table name.
    EXPECT_FALSE(table->Exists());
    // A refused creation must also give up its use of the database; a flag left set would keep the
    // component attached to it.
    EXPECT_EQ(table->DBFlags(), 0);
  }
}

TEST_P(CreateTableTest, AnUncompressedBLOBNeedsNoMode) {
  auto table = NewTable("Recipes");
  // Mode 0 is refused with caZLIB in the cases above but accepted here, because the mode matters
  // only when the column is compressed.
  table->AdvFieldDefs().Add("Body", aftBlob, 0, false, caNone, 0);
  table->CreateTable();
  EXPECT_TRUE(table->Exists());
}

}  // namespace
}  // namespace qdb::test
