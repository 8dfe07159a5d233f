// The engine field and index definitions and their conversions to and from the
// framework's definitions and the catalogue, down to a table made and opened again.
#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "engine/components/cursor/QDBLocalCursor.h"
#include "engine/components/definitions/QDBDefinitionConversion.h"
#include "engine/storage/catalog/QDBConstraintDefs.h"
#include "engine/storage/catalog/QDBFieldDefs.h"
#include "engine/storage/catalog/QDBIndexDefs.h"
#include "tests/engine/components/EngineFixture.h"
#include "tests/support/QDBAsserts.h"

namespace qdb::test {
namespace {

// Checks that field, index and constraint definitions keep their meaning as they pass between the
// engine's own lists, the framework's definitions and the catalogue. The early tests work on the
// lists alone, and the middle ones run a single conversion each and compare its result with
// literal values. The catalogue conversions have an order: the framework fields come first because
// index columns are looked up in them, then the indexes, then the fields, whose conversion also
// derives the constraints from the finished indexes. The last two tests send the result through a
// MEMORY table and read it back from an opened cursor.
std::vector<std::string> ConstraintNames(const TQDBConstraintDefs& Defs) {
  std::vector<std::string> names;
  for (std::int32_t i = 0; i < Defs.Count(); ++i) names.push_back(Defs.GetConstraintDef(i).Name());
  return names;
}

// Walks the list in the same order as ConstraintNames, so entry i of both results describes the
// same constraint and a test can compare the two side by side.
std::vector<TQDBConstraintType> ConstraintTypes(const TQDBConstraintDefs& Defs) {
  std::vector<TQDBConstraintType> types;
  for (std::int32_t i = 0; i < Defs.Count(); ++i) types.push_back(Defs.GetConstraintDef(i).ConstraintType());
  return types;
}

TEST(AdvFieldDefsTest, AddKeepsTheDefaultsOfWhatItDoesNotSet) {
  TQDBAdvFieldDefs defs;
  // Add returns a reference to the definition held in the list, so the checks below read the
  // stored values and not a temporary.
  const TQDBAdvFieldDef& def = defs.Add("Title", aftString, 255, true, caZLIB, 6);
  EXPECT_EQ(def.Name, "Title");
  EXPECT_EQ(def.DataType, aftString);
  EXPECT_EQ(def.Size, 255);
  EXPECT_TRUE(def.Required);
  EXPECT_EQ(def.BLOBCompressionAlgorithm, caZLIB);
  EXPECT_EQ(def.BLOBCompressionMode, 6);
  // -1 marks a definition that has no catalogue object yet. Once a table has been created and
  // opened, the round trip test expects 0 or more here.
  EXPECT_EQ(def.ObjectID, -1);
  EXPECT_EQ(def.AutoincIncrement, 1);
  EXPECT_EQ(def.AutoincInitialValue, 0);
  EXPECT_EQ(def.AutoincMinValue, 0);
  // The default range runs from 0 to the largest 64-bit value, so an autoincrement field without
  // explicit limits is bounded only by its type.
  EXPECT_EQ(def.AutoincMaxValue, std::numeric_limits<std::int64_t>::max());
  EXPECT_FALSE(def.AutoincCycled);
  EXPECT_EQ(def.BLOBBlockSize, 102400);
  EXPECT_TRUE(def.DefaultValue().IsNull());
  EXPECT_TRUE(def.MinValue().IsNull());
}

TEST(AdvFieldDefsTest, FindIgnoresCaseAndDeleteRefusesAMissingName) {
  TQDBAdvFieldDefs defs;
  defs.Add("First", aftInteger, 0, false);
  defs.Add("RecipeName", aftString, 40, false);
  // The pointers are compared, which proves that Find hands out the stored definition itself. The
  // whole name has to match: "recipename" finds RecipeName, while its beginning "Recipe" gives
  // null.
  EXPECT_EQ(defs.Find("recipename"), &defs.GetFieldDef(1));
  EXPECT_EQ(defs.Find("Recipe"), nullptr);
  defs.DeleteFieldDef("RECIPENAME");
  ASSERT_EQ(defs.Count(), 1);
  EXPECT_EQ(defs.GetFieldDef(0).Name, "First");
  // The first delete already removed the field, so the same call now raises an error. The message
  // repeats the name as the caller spelled it, not as it was once stored.
  EXPECT_QDB_ERROR(defs.DeleteFieldDef("RECIPENAME"), 30349,
                   "Field 'RECIPENAME' not found - Native error: 30349");
}

TEST(AdvFieldDefsTest, AssignCopiesEveryDefinitionWithItsValues) {
  TQDBAdvFieldDefs source;
  TQDBAdvFieldDef& def = source.Add("Rating", aftInteger, 0, true);
  def.MinValue().SetAsInteger(1);
  def.MaxValue().SetAsInteger(5);
  def.DefaultValue().SetAsInteger(3);
  def.AutoincCycled = true;
  TQDBAdvFieldDefs copy;
  // Assign has to replace the content of its target, not add to it. If "Old" survived, the count
  // below would be 2.
  copy.Add("Old", aftDate, 0, false);
  copy.Assign(source);
  ASSERT_EQ(copy.Count(), 1);
  const TQDBAdvFieldDef& copied = copy.GetFieldDef(0);
  EXPECT_EQ(copied.Name, "Rating");
  EXPECT_TRUE(copied.Required);
  EXPECT_TRUE(copied.AutoincCycled);
  EXPECT_EQ(copied.MinValue().AsInteger(), 1);
  EXPECT_EQ(copied.MaxValue().AsInteger(), 5);
  EXPECT_EQ(copied.DefaultValue().AsInteger(), 3);
  // Changing the source after the copy shows that the value objects are not shared: the source now
  // holds 2 and the copy must still hold 1.
  def.MinValue().SetAsInteger(2);
  EXPECT_EQ(copied.MinValue().AsInteger(), 1);
}

// Two things make an index count as temporary here: the flag, as on Scratch, and the word inside
// the name, as in my_Temporary_order, which was added without the flag. With skipping on, four
// indexes shrink to ByName and ByDate, still in their order.
TEST(AdvIndexDefsTest, SkippingTemporaryIndexesDropsThoseNamedSoToo) {
  TQDBAdvIndexDefs source;
  source.Add("ByName", "Name", 0);
  source.Add("Scratch", "Name", 0, true);
  source.Add("my_Temporary_order", "Name", 0);
  source.Add("ByDate", "Born", plat::ixDescending, false, "", "", "8");
  struct Case {
    bool Skip;
    std::vector<std::string> Names;
  };
  for (const Case& c : {Case{false, {"ByName", "Scratch", "my_Temporary_order", "ByDate"}},
                        Case{true, {"ByName", "ByDate"}}}) {
    SCOPED_TRACE(c.Skip);
    TQDBAdvIndexDefs copy;
    copy.Assign(source, c.Skip);
    std::vector<std::string> names;
    for (std::int32_t i = 0; i < copy.Count(); ++i) names.push_back(copy.GetIndexDef(i).Name);
    EXPECT_EQ(names, c.Names);
  }
  // The names alone do not show that the rest of a definition survives the filtering, so a second
  // copy is checked for its sizes and options.
  TQDBAdvIndexDefs copy;
  copy.Assign(source, true);
  EXPECT_EQ(copy.Find("BYDATE")->MaxIndexedSizes, "8");
  EXPECT_EQ(copy.Find("BYDATE")->Options, plat::ixDescending);
}

TEST(AdvIndexDefsTest, DeleteIgnoresCaseAndRefusesAMissingName) {
  TQDBAdvIndexDefs defs;
  defs.Add("ByName", "Name", 0);
  EXPECT_EQ(defs.Find("byname"), &defs.GetIndexDef(0));
  defs.DeleteIndexDef("BYNAME");
  EXPECT_EQ(defs.Count(), 0);
  EXPECT_QDB_ERROR(defs.DeleteIndexDef("BYNAME"), 20190, "Index 'BYNAME' not found - Native error: 20190");
}

class CatalogConstraintsTest : public EngineTest {};

TEST_F(CatalogConstraintsTest, FieldConstraintsOnlyForLastingTablesIndexConstraintsAlways) {
  TQDBAdvFieldDefs adv;
  adv.Add("ID", aftAutoIncInteger, 0, false);
  // One field gives two constraints: being required yields the not-null one, and having a minimum
  // yields the check, even though that minimum is 0. It is a value being set that counts, not its
  // size.
  adv.Add("A", aftInteger, 0, true).MinValue().SetAsInteger(0);
  adv.Add("B", aftString, 10, false);
  plat::TFieldDefs framework(nullptr);
  AdvFieldDefsToFieldDefs(adv, framework);
  TQDBAdvIndexDefs advIndexes;
  advIndexes.Add("PK", "ID", plat::ixPrimary);
  advIndexes.Add("AB", "A,B", plat::ixUnique);
  // An index that is neither primary nor unique adds no constraint, so Plain does not appear in
  // the expected lists.
  advIndexes.Add("Plain", "B", 0);
  TQDBIndexDefs indexes;
  // This must run before AdvFieldDefsToCatalog, which reads the finished indexes to make the
  // primary key and unique constraints.
  AdvIndexDefsToCatalog(advIndexes, indexes, framework);
  struct Case {
    bool Temporary;
    std::vector<TQDBConstraintType> Types;
    std::vector<std::string> Names;
  };
  // Field constraints come first and have empty names. Index constraints follow in index order,
  // named by a prefix and then "$" before each column, so the unique index on A,B becomes
  // C_Unique$A$B. For a temporary table only the two field constraints disappear.
  const Case cases[] = {
      {false, {ctNotNull, ctCheck, ctPK, ctUnique}, {"", "", "C_PK$ID", "C_Unique$A$B"}},
      {true, {ctPK, ctUnique}, {"C_PK$ID", "C_Unique$A$B"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Temporary);
    TQDBFieldDefs fields;
    TQDBConstraintDefs constraints;
    constraints.AddNotNull();  // cleared first
    AdvFieldDefsToCatalog(adv, fields, indexes, constraints, c.Temporary);
    ASSERT_EQ(fields.Count(), 3);
    EXPECT_EQ(fields.GetFieldDef(2).AdvancedFieldType(), aftString);
    EXPECT_EQ(fields.GetFieldDef(2).FieldSize(), 10);
    EXPECT_EQ(ConstraintTypes(constraints), c.Types);
    EXPECT_EQ(ConstraintNames(constraints), c.Names);
  }
}

// The full name would be 5 + 200 + 1 + 200 = 406 characters. Cut at 255 it keeps the prefix, all
// of the X column, the separator and 49 of the Ys. Only the name is shortened: the column list
// still holds both field names whole.
TEST_F(CatalogConstraintsTest, TheConstraintNameIsCutAt255Characters) {
  TQDBIndexDef index;
  index.SetName("Long");
  index.SetPrimary(true);
  index.SetColumnCount(2);
  index.GetColumn(0).FieldName = std::string(200, 'X');
  index.GetColumn(1).FieldName = std::string(200, 'Y');
  TQDBConstraintDefs constraints;
  const TQDBConstraintDefUnique* added = AddConstraintFromIndexDef(index, constraints);
  ASSERT_NE(added, nullptr);
  EXPECT_EQ(added->Name(), ("C_PK$" + std::string(200, 'X') + "$" + std::string(200, 'Y')).substr(0, 255));
  EXPECT_EQ(added->IndexName(), "Long");
  ASSERT_EQ(added->Columns.size(), 2u);
  EXPECT_EQ(added->Columns[1].ColumnName, std::string(200, 'Y'));
  // With the primary flag cleared and the unique flag never set, the index implies no constraint,
  // and the function reports that with null instead of an error.
  index.SetPrimary(false);
  EXPECT_EQ(AddConstraintFromIndexDef(index, constraints), nullptr);
}

TEST(IndexDefinitionsTest, ColumnsOfACatalogueIndexFollowTheLists) {
  plat::TFieldDefs framework(nullptr);
  framework.Add("A", plat::ftInteger);
  framework.Add("B", plat::ftString, 10);
  framework.Add("C", plat::ftString, 10);
  // What one index column should look like once the separate text lists have been spread over the
  // columns.
  struct Column {
    std::string Name;
    bool Descending;
    bool CaseInsensitive;
    std::int32_t MaxIndexedSize;
  };
  // The arguments of one FillCatalogIndexDef call. The lists are plain text, and an empty one
  // means that nothing was said about single columns.
  struct Case {
    const char* Fields;
    plat::TIndexOptions Options;
    const char* DescFields;
    const char* CaseInsFields;
    const char* Sizes;
    std::vector<Column> Columns;
  };
  // An option applies to all columns only while its list is empty. Descending with no list marks A
  // and B, but with the list "b" it marks B alone, matched without regard to case. Sizes go by
  // position, and a blank or absent entry becomes 20: "10;;30" gives 10, 20, 30, and "5" for two
  // columns gives 5, 20. Commas and semicolons both separate fields, and the blank in "B; C" is
  // dropped.
  const Case cases[] = {
      {"A,B", plat::ixDescending, "", "", "", {{"A", true, false, 20}, {"B", true, false, 20}}},
      {"A,B", plat::ixDescending, "b", "", "", {{"A", false, false, 20}, {"B", true, false, 20}}},
      {"A;B;C", 0, "", "", "10;;30", {{"A", false, false, 10}, {"B", false, false, 20}, {"C", false, false, 30}}},
      {"B; C", plat::ixCaseInsensitive, "", "", "5", {{"B", false, true, 5}, {"C", false, true, 20}}},
      {"B;C", plat::ixCaseInsensitive, "", "C", "", {{"B", false, false, 20}, {"C", false, true, 20}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.Fields) + " / " + c.DescFields + " / " + c.Sizes);
    TQDBIndexDef index;
    FillCatalogIndexDef(index, "I", c.Fields, c.Options, false, c.DescFields, c.CaseInsFields, c.Sizes, framework);
    // The count is asserted because the loop below indexes c.Columns with the same i. A surplus
    // column would read past the end of the expected ones.
    ASSERT_EQ(index.ColumnCount(), static_cast<std::int32_t>(c.Columns.size()));
    for (std::int32_t i = 0; i < index.ColumnCount(); ++i) {
      SCOPED_TRACE(i);
      EXPECT_EQ(index.GetColumn(i).FieldName, c.Columns[i].Name);
      EXPECT_EQ(index.GetColumn(i).Descending, c.Columns[i].Descending);
      EXPECT_EQ(index.GetColumn(i).CaseInsensitive, c.Columns[i].CaseInsensitive);
      EXPECT_EQ(index.GetColumn(i).MaxIndexedSize, c.Columns[i].MaxIndexedSize);
    }
  }
}

TEST(IndexDefinitionsTest, ACatalogueIndexIsRefusedWithoutNameOrKnownFields) {
  plat::TFieldDefs framework(nullptr);
  framework.Add("A", plat::ftInteger);
  TQDBIndexDef index;
  // Three different codes separate the cases: no index name, no field list at all, and a field the
  // framework definitions do not contain. In the last one, A is known, so the message names only
  // Missing.
  EXPECT_QDB_ERROR(FillCatalogIndexDef(index, "", "A", 0, false, "", "", "", framework), 20048,
                   "Invalid index name '' - Native error: 20048");
  EXPECT_QDB_ERROR(FillCatalogIndexDef(index, "I", "", 0, false, "", "", "", framework), 20049,
                   "Cannot find index field '' - Native error: 20049");
  EXPECT_QDB_ERROR(FillCatalogIndexDef(index, "I", "A;Missing", 0, false, "", "", "", framework), 20050,
                   "Cannot find index field 'Missing' - Native error: 20050");
}

TEST(IndexDefinitionsTest, ACatalogueIndexComesBackWithSemicolonLists) {
  TQDBIndexDef index;
  index.SetName("ByAB");
  index.SetUnique(true);
  index.SetPrimary(true);
  index.SetColumnCount(2);
  // The braces fill the field name, descending, case-insensitive and the indexed size, in that
  // order. Each flag is set on a different column so that a mix-up of the two lists would show.
  index.GetColumn(0) = {"A", true, false, 12};
  index.GetColumn(1) = {"B", false, true, 20};
  TQDBAdvIndexDef adv;
  CatalogIndexDefToAdv(index, adv);
  EXPECT_EQ(adv.Name, "ByAB");
  // Fields and sizes have an entry for each column, whereas the descending and case-insensitive
  // lists name only the columns that have the flag.
  EXPECT_EQ(adv.Fields, "A;B");
  EXPECT_EQ(adv.DescFields, "A");
  EXPECT_EQ(adv.CaseInsFields, "B");
  EXPECT_EQ(adv.MaxIndexedSizes, "12;20");
  // Only one of the two columns is descending, so that fact stays in DescFields and does not turn
  // into an option for the whole index.
  EXPECT_EQ(adv.Options, plat::ixUnique | plat::ixPrimary);
  EXPECT_FALSE(adv.Temporary);
}

TEST(IndexDefinitionsTest, TheFrameworkSeesWholeDescendingOrCaseInsensitiveListsAsOptions) {
  TQDBAdvIndexDefs adv;
  // The descending list differs from the field list in case and outer blanks, yet it still counts
  // as covering the whole index.
  adv.Add("Both", "A;B", 0, false, " a;b ", "A;B");
  adv.Add("Part", "A;B", plat::ixUnique, false, "B", "");
  plat::TIndexDefs framework(nullptr);
  AdvIndexDefsToIndexDefs(adv, framework);
  ASSERT_EQ(framework.Count(), 2);
  // Both lists of this index cover all of its fields, so each sets its option although the index
  // was added with options 0. The list text itself is passed on unchanged, blanks included.
  EXPECT_EQ(framework[0].Options, plat::ixDescending | plat::ixCaseInsensitive);
  EXPECT_EQ(framework[0].DescFields, " a;b ");
  // B is just one of two fields, so no descending option is set and only the list carries the
  // information.
  EXPECT_EQ(framework[1].Options, plat::ixUnique);
  EXPECT_EQ(framework[1].DescFields, "B");

  TQDBAdvIndexDefs back;
  // This leftover entry checks that the conversion back empties its target first. It would
  // otherwise raise the count to 3.
  back.Add("Old", "X", 0, true);
  IndexDefsToAdvIndexDefs(framework, back);
  ASSERT_EQ(back.Count(), 2);
  EXPECT_EQ(back.GetIndexDef(1).Fields, "A;B");
  EXPECT_EQ(back.GetIndexDef(1).DescFields, "B");
  EXPECT_EQ(back.GetIndexDef(1).MaxIndexedSizes, "");
  EXPECT_FALSE(back.GetIndexDef(1).Temporary);
}

TEST(DefinitionHelpersTest, ListsNamesAndCompression) {
  plat::TStringList list;
  // Must be gone after the split, which clears the list before filling it.
  list.Add("stale");
  SplitFieldList(&list, "A, B;C");
  ASSERT_EQ(list.Count(), 3);
  EXPECT_EQ(list[0], "A");
  EXPECT_EQ(list[1], "B");
  EXPECT_EQ(list[2], "C");
  // A null list is accepted and ignored. There is no result to compare, so the test is that the
  // call returns.
  SplitFieldList(nullptr, "A");

  plat::TFieldDefs framework(nullptr);
  framework.Add("RecipeName", plat::ftInteger);
  EXPECT_TRUE(FieldDefsHaveName(framework, "recipename"));
  EXPECT_FALSE(FieldDefsHaveName(framework, "Recipe"));

  EXPECT_EQ(ToCompressionAlgorithm(acaNone), caNone);
  EXPECT_EQ(ToCompressionAlgorithm(acaZLIB), caZLIB);
  EXPECT_EQ(ToCompressionAlgorithm(acaBZIP), caBZIP);
  EXPECT_EQ(ToCompressionAlgorithm(acaPPM), caPPM);
  // A value outside the enumeration falls back to no compression instead of raising an error.
  EXPECT_EQ(ToCompressionAlgorithm(static_cast<TQDBCompressionAlgorithm>(9)), caNone);
}

TEST(FieldDefinitionsTest, FrameworkDefinitionsCarryNameTypeSizeAndRequired) {
  plat::TFieldDefs framework(nullptr);
  framework.Add("ID", plat::ftAutoInc);
  framework.Add("Name", plat::ftString, 30, true);
  TQDBAdvFieldDefs adv;
  FieldDefsToAdvFieldDefs(framework, adv);
  ASSERT_EQ(adv.Count(), 2);
  EXPECT_EQ(adv.GetFieldDef(1).DataType, aftString);
  EXPECT_EQ(adv.GetFieldDef(1).Size, 30);
  EXPECT_TRUE(adv.GetFieldDef(1).Required);
  TQDBFieldDefs catalog;
  FieldDefsToCatalogFieldDefs(framework, catalog);
  ASSERT_EQ(catalog.Count(), 2);
  // The two conversions start from the same framework type, so they have to agree on the engine
  // type they reach.
  EXPECT_EQ(catalog.GetFieldDef(0).AdvancedFieldType(), adv.GetFieldDef(0).DataType);
  EXPECT_EQ(catalog.GetFieldDef(1).FieldSize(), 30);
  // ftADT has no counterpart among the engine's field types, and the conversion raises an error
  // instead of choosing a substitute.
  plat::TFieldDefs unmapped(nullptr);
  unmapped.Add("X", plat::ftADT);
  EXPECT_THROW(FieldDefsToAdvFieldDefs(unmapped, adv), EQDBException);
}

using RoundTripTest = EngineTest;

// Engine definitions make a catalogue, the catalogue a MEMORY table; the table's
// opened catalogue gives the definitions back.
TEST_F(RoundTripTest, DefinitionsComeBackFromAnOpenedTable) {
  TQDBAdvFieldDefs adv;
  adv.Add("ID", aftAutoIncInteger, 0, true);
  // The returned references are used to set defaults and limits in place. Each is used up before
  // the next Add, so nothing here relies on a reference staying valid while the list grows.
  TQDBAdvFieldDef& name = adv.Add("Name", aftString, 40, true);
  name.DefaultValue().SetAsAnsiString("none");
  TQDBAdvFieldDef& rating = adv.Add("Rating", aftSmallint, 0, false);
  rating.MinValue().SetAsInteger(1);
  rating.MaxValue().SetAsInteger(5);
  // 4096 differs from the default block size of 102400, so the comparison below would notice if
  // the value were lost and the default filled in.
  adv.Add("Body", aftMemo, 0, false, caZLIB, 9).BLOBBlockSize = 4096;
  adv.Add("Key", aftGuid, 38, false);
  TQDBAdvIndexDefs advIndexes;
  advIndexes.Add("PK", "ID", plat::ixPrimary);
  // Written with a comma and a single size on purpose. The way back normalises both: the fields
  // return as "Name;Rating" and the sizes as "10;20", the second being the default.
  advIndexes.Add("ByNameRating", "Name,Rating", 0, false, "Rating", "Name", "10");

  plat::TFieldDefs framework(nullptr);
  AdvFieldDefsToFieldDefs(adv, framework);
  TQDBFieldDefs fields;
  TQDBIndexDefs indexes;
  TQDBConstraintDefs constraints;
  AdvIndexDefsToCatalog(advIndexes, indexes, framework);
  AdvFieldDefsToCatalog(adv, fields, indexes, constraints, false);
  auto session = Connect("MEMORY");
  // The creating cursor lives only for this statement. The session stays, and the table must be
  // found again by another cursor.
  TQDBLocalCursor(*session, "Recipes").CreateTable(fields, indexes, constraints);

  TQDBLocalCursor cursor(*session, "Recipes");
  // The cursor gets its own lists as arguments, and opening the table fills them. The conversions
  // below read them, so they must come after this call.
  cursor.OpenTableByFieldDefs(cursor.FFieldDefs, cursor.FIndexDefs, cursor.FConstraintDefs);
  TQDBAdvFieldDefs back;
  CatalogToAdvFieldDefs(cursor.FVisibleFieldDefs, cursor.FFieldDefs, cursor.FConstraintDefs, back);
  ASSERT_EQ(back.Count(), adv.Count());
  for (std::int32_t i = 0; i < adv.Count(); ++i) {
    const TQDBAdvFieldDef& sent = adv.GetFieldDef(i);
    const TQDBAdvFieldDef& got = back.GetFieldDef(i);
    SCOPED_TRACE(sent.Name);
    EXPECT_EQ(got.Name, sent.Name);
    EXPECT_GE(got.ObjectID, 0);
    EXPECT_EQ(got.DataType, sent.DataType);
    // The size 38 given for the GUID field is not kept: a GUID comes back with size 0. Every other
    // size must return as sent.
    EXPECT_EQ(got.Size, sent.DataType == aftGuid ? 0 : sent.Size);
    EXPECT_EQ(got.Required, sent.Required);
    EXPECT_EQ(got.BLOBCompressionAlgorithm, sent.BLOBCompressionAlgorithm);
    EXPECT_EQ(got.BLOBCompressionMode, sent.BLOBCompressionMode);
    EXPECT_EQ(got.BLOBBlockSize, sent.BLOBBlockSize);
    EXPECT_EQ(got.AutoincMaxValue, sent.AutoincMaxValue);
    // Only the presence of a value is compared for all fields. The values themselves are checked
    // after the loop for the fields that were given one.
    EXPECT_EQ(got.MinValue().IsNull(), sent.MinValue().IsNull());
    EXPECT_EQ(got.DefaultValue().IsNull(), sent.DefaultValue().IsNull());
  }
  EXPECT_EQ(back.GetFieldDef(1).DefaultValue().AsAnsiString(), "none");
  EXPECT_EQ(back.GetFieldDef(2).MinValue().AsInteger(), 1);
  EXPECT_EQ(back.GetFieldDef(2).MaxValue().AsInteger(), 5);

  plat::TFieldDefs frameworkBack(nullptr);
  CatalogToFieldDefs(cursor.FVisibleFieldDefs, cursor.FConstraintDefs, frameworkBack);
  ASSERT_EQ(frameworkBack.Count(), framework.Count());
  for (int i = 0; i < framework.Count(); ++i) {
    SCOPED_TRACE(framework[i].Name());
    EXPECT_EQ(frameworkBack[i].Name(), framework[i].Name());
    EXPECT_EQ(frameworkBack[i].DataType(), framework[i].DataType());
    EXPECT_EQ(frameworkBack[i].Size(), framework[i].DataType() == plat::ftGuid ? 0 : framework[i].Size());
    // An autoincrement column is never reported required.
    EXPECT_EQ(frameworkBack[i].Required(), framework[i].Required() && framework[i].DataType() != plat::ftAutoInc);
  }

  // The indexes are looked up by name, so the test does not depend on the order in which the
  // catalogue lists them.
  TQDBAdvIndexDefs indexesBack;
  CatalogIndexDefsToAdv(cursor.GetIndexDefs(), indexesBack);
  const TQDBAdvIndexDef* byName = indexesBack.Find("ByNameRating");
  ASSERT_NE(byName, nullptr);
  EXPECT_EQ(byName->Fields, "Name;Rating");
  EXPECT_EQ(byName->DescFields, "Rating");
  EXPECT_EQ(byName->CaseInsFields, "Name");
  EXPECT_EQ(byName->MaxIndexedSizes, "10;20");
  ASSERT_NE(indexesBack.Find("PK"), nullptr);
  EXPECT_EQ(indexesBack.Find("PK")->Options, plat::ixPrimary);
}

// The engine's start registers the rule, so an index added to an existing table gets
// its constraint.
TEST_F(RoundTripTest, AnIndexAddedToATableBringsItsConstraint) {
  auto session = Connect("MEMORY");
  TQDBFieldDefs fields;
  TQDBIndexDefs indexes;
  TQDBConstraintDefs constraints;
  for (const char* name : {"A", "B"}) {
    // Two integer fields without any index or constraint. A constraint found later can therefore
    // only come from the added index.
    TQDBFieldDef& field = fields.AddCreated();
    field.SetName(name);
    field.SetFieldDefDataType(aftInteger, 0);
  }
  TQDBLocalCursor(*session, "Keyed").CreateTable(fields, indexes, constraints);
  TQDBLocalCursor cursor(*session, "Keyed");
  cursor.OpenTableByFieldDefs(cursor.FFieldDefs, cursor.FIndexDefs, cursor.FConstraintDefs);
  // FillCatalogIndexDef looks the index fields up in framework definitions, so the two columns of
  // the table are described again here.
  plat::TFieldDefs framework(nullptr);
  framework.Add("A", plat::ftInteger);
  framework.Add("B", plat::ftInteger);
  TQDBIndexDef index;
  FillCatalogIndexDef(index, "ByAB", "A;B", plat::ixUnique, false, "", "", "", framework);
  cursor.AddIndex(index);
  // A second cursor reads the definitions anew, so the check covers what the table holds and not
  // just what the first cursor has in memory.
  TQDBLocalCursor reopened(*session, "Keyed");
  reopened.OpenTableByFieldDefs(reopened.FFieldDefs, reopened.FIndexDefs, reopened.FConstraintDefs);
  // The list must hold exactly this one name, made from the unique index by the same naming rule
  // as for a newly created table.
  EXPECT_EQ(ConstraintNames(reopened.FConstraintDefs), std::vector<std::string>{"C_Unique$A$B"});
}

}  // namespace
}  // namespace qdb::test
