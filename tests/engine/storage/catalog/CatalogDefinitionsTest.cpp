// Catalogue definitions and lists: starting values, types and sizes, record layout,
// lookups, copies and the search for an index that serves a field list.

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>

#include "engine/storage/catalog/QDBConstraintDefs.h"
#include "engine/storage/catalog/QDBFieldDefs.h"
#include "engine/storage/catalog/QDBIndexDefs.h"
#include "tests/engine/storage/catalog/CatalogFixture.h"
#include "tests/support/QDBAsserts.h"

namespace qdb {
namespace {

// An empty brace list gives a list of length 0, while List({""}) has length 1; the length checks
// below depend on that difference.
plat::TStringList List(std::initializer_list<const char*> Items) {
  plat::TStringList list;
  for (const char* item : Items) list.Add(item);
  return list;
}

// The starting ID depends on the kind: fields, unique and primary constraints begin at -1, while
// indexes, NOT NULL and CHECK constraints begin at 0. No single value can stand for an unset ID.
TEST(CatalogDefinitions, NewDefinitionsStartWithTheirOwnIDs) {
  EXPECT_EQ(TQDBFieldDef().ObjectID(), -1);
  EXPECT_EQ(TQDBFieldDef().SchemaID(), -1);
  EXPECT_EQ(TQDBConstraintDefUnique().ObjectID(), -1);
  EXPECT_EQ(TQDBConstraintDefPrimary().SchemaID(), -1);
  EXPECT_EQ(TQDBIndexDef().ObjectID(), 0);
  EXPECT_EQ(TQDBConstraintDefNotNull().ObjectID(), 0);
  EXPECT_EQ(TQDBConstraintDefCheck().SchemaID(), 0);

  const TQDBFieldDef field;
  EXPECT_EQ(field.BLOBBlockSize(), 102400);
  EXPECT_EQ(field.AutoincIncrement(), 1);
  EXPECT_EQ(field.AutoincMaxValue(), INT64_MAX);
  EXPECT_TRUE(field.DefaultValue().IsNull());
  const TQDBIndexDef index;
  EXPECT_EQ(index.RootPageNo(), -1);
  EXPECT_EQ(index.SessionID(), -1);
  EXPECT_EQ(TQDBConstraintDefPrimary().ConstraintType(), ctPK);
}

TEST(CatalogDefinitions, TypesGiveTheSizesOfBothBufferForms) {
  // Memory and Disk differ only for the BLOB kinds, 10 bytes against 6. CHAR(20) takes 20 + 1 = 21
  // bytes, a wide string of 5 takes 5 * 2 + 2 = 12; the other types are sized by type alone.
  struct TCase {
    TQDBAdvancedFieldType Type;
    std::int32_t Size, Memory, Disk;
    TQDBBaseFieldType Base;
  } cases[] = {
      {aftChar, 20, 21, 21, bftChar},         {aftWideString, 5, 12, 12, bftWideVarchar},
      {aftAutoIncInteger, 0, 4, 4, bftSignedInt32}, {aftBlob, 0, 10, 6, bftBlob},
      {aftWideMemo, 0, 10, 6, bftWideClob},   {aftExtended, 0, 10, 10, bftExtended},
  };
  for (const TCase& c : cases) {
    TQDBFieldDef def;
    def.SetFieldDefDataType(c.Type, c.Size);
    EXPECT_EQ(def.BaseFieldType(), c.Base) << int(c.Type);
    EXPECT_EQ(def.MemoryDataSize(), c.Memory) << int(c.Type);
    EXPECT_EQ(def.DiskDataSize(), c.Disk) << int(c.Type);
  }
  TQDBFieldDef byStorage;
  byStorage.SetFieldDefDataType(bftChar, 3);
  EXPECT_EQ(byStorage.AdvancedFieldType(), aftChar);
  // Both overloads refuse with the same words, so only the number tells them apart: 30007 for a
  // field type, 30008 for a storage type.
  EXPECT_QDB_ERROR(byStorage.SetFieldDefDataType(aftUnknown, 0), 30007,
                   "Unsupported data type 'Unknown' - Native error: 30007");
  EXPECT_QDB_ERROR(byStorage.SetFieldDefDataType(bftBFile, 0), 30008,
                   "Unsupported data type 'Unknown' - Native error: 30008");
}

TEST(CatalogDefinitions, OffsetsPackTheFieldsAfterTheNullBitmap) {
  TQDBFieldDefs none;
  none.RecalcFieldOffsets();
  EXPECT_EQ(none.GetMemoryRecordBufferSize(), 0);
  EXPECT_EQ(none.GetDiskRecordBufferSize(), 0);

  TQDBFieldDefs fields;
  // Nine null bits round up to 2 bytes, so the first field starts at offset 2. Nine integers of 4
  // bytes add 36.
  for (int i = 0; i < 9; ++i) fields.AddCreated().SetFieldDefDataType(aftInteger, 0);
  fields.RecalcFieldOffsets();
  EXPECT_EQ(fields.GetFieldDef(0).MemoryOffset(), 2);
  EXPECT_EQ(fields.GetFieldDef(0).DiskOffset(), 2);
  EXPECT_EQ(fields.GetMemoryRecordBufferSize(), 2 + 36);

  // Eleven fields still fit the 2-byte bitmap. The BLOB starts at 38 in both forms but takes 10
  // bytes in memory and 6 on disk, so the next field lies at 48 and 44. Offsets must be
  // recalculated after fields are added.
  fields.AddCreated().SetFieldDefDataType(aftBlob, 0);
  fields.AddCreated().SetFieldDefDataType(aftSmallint, 0);
  fields.RecalcFieldOffsets();
  EXPECT_EQ(fields.GetMemoryRecordBufferSize(), 2 + 36 + 10 + 2);
  EXPECT_EQ(fields.GetDiskRecordBufferSize(), 2 + 36 + 6 + 2);
  EXPECT_EQ(fields.GetFieldDef(10).MemoryOffset(), 48);
  EXPECT_EQ(fields.GetFieldDef(10).DiskOffset(), 44);

  // A record size too large for its integer must raise; a wrapped sum would give wrong offsets and
  // short buffers.
  TQDBFieldDefs huge;
  huge.AddCreated().SetFieldDefDataType(aftWideString, TQDBFieldDef::kMaxFieldSize);
  huge.AddCreated().SetFieldDefDataType(aftWideString, 10);
  EXPECT_THROW(huge.RecalcFieldOffsets(), plat::EIntOverflow);
}

TEST(CatalogDefinitions, NamesAreFoundRegardlessOfCaseAndIDsExactly) {
  test::TCatalogFixture fixture;
  EXPECT_EQ(fixture.Fields.GetDefNumberByName("photo"), 2);
  // Comparing addresses shows that a lookup hands back the list's own definition, not a copy. A
  // miss gives null, which callers must test for.
  EXPECT_EQ(fixture.Fields.GetFieldDefByName("tItLe"), &fixture.Fields.GetFieldDef(0));
  EXPECT_EQ(fixture.Fields.GetFieldDefByName("Missing"), nullptr);
  EXPECT_EQ(fixture.Fields.GetDefNumberByObjectId(13), 2);
  EXPECT_EQ(fixture.Fields.GetDefByObjectId(99), nullptr);
  EXPECT_EQ(fixture.Indexes.GetIndexDefByName("IDXID"), &fixture.Indexes.GetIndexDef(0));

  // Cyrillic letters compare regardless of case too (Windows-1251 "Рецепт" / "рецепт").
  TQDBFieldDefs fields;
  // Only the first byte differs, D0 against F0; folding just the ASCII letters would not find the
  // name.
  fields.AddCreated().SetName("\xD0\xE5\xF6\xE5\xEF\xF2");
  EXPECT_EQ(fields.GetDefNumberByName("\xF0\xE5\xF6\xE5\xEF\xF2"), 0);
}

TEST(CatalogDefinitions, AssignCopiesListsAndRefusesDuplicateNames) {
  test::TCatalogFixture fixture;
  // The reference number stays with the original: 5 is set here, yet the copy must show 0.
  fixture.Fields.GetFieldDef(0).SetFieldNoReference(5);
  TQDBFieldDefs copy;
  copy.Assign(fixture.Fields);
  ASSERT_EQ(copy.Count(), 3);
  EXPECT_EQ(copy.GetFieldDef(0).DefaultValue().AsAnsiString(), "Soup");
  EXPECT_EQ(copy.GetFieldDef(0).FieldNoReference(), 0);
  EXPECT_EQ(copy.GetFieldDef(1).AutoincMaxValue(), 1000);

  TQDBIndexDefs indexes;
  indexes.Assign(fixture.Indexes);
  ASSERT_EQ(indexes.Count(), 2);
  EXPECT_TRUE(indexes.GetIndexDef(1).Temporary());
  EXPECT_EQ(indexes.GetIndexDef(0).GetColumn(1).FieldName, "Title");
  EXPECT_TRUE(indexes.GetIndexDef(0).GetColumn(1).CaseInsensitive);

  TQDBConstraintDefs constraints;
  constraints.Assign(fixture.Constraints);
  ASSERT_EQ(constraints.Count(), 4);
  // These casts are unchecked and rest on the order in which the fixture adds constraints: NOT
  // NULL, CHECK, primary key, unique. The copy must also create the same class at each position.
  const auto& check = static_cast<TQDBConstraintDefCheck&>(constraints.GetConstraintDef(1));
  EXPECT_EQ(check.MaxValue().AsInteger(), 4);
  EXPECT_EQ(static_cast<TQDBConstraintDefUnique&>(constraints.GetConstraintDef(2)).Columns.at(0).ColumnName, "ID");
  EXPECT_EQ(constraints.GetConstraintDef(2).ConstraintType(), ctPK);

  // Names differing only in case count as duplicates. The copy stops at the second without rolling
  // back, so the target keeps the first definition alone.
  TQDBFieldDefs twins;
  twins.AddCreated().SetName("Name");
  twins.AddCreated().SetName("NAME");
  TQDBFieldDefs target;
  EXPECT_QDB_ERROR(target.Assign(twins), 10424, "Duplicate field name NAME - Native error: 10424");
  EXPECT_EQ(target.Count(), 1);

  // The base list has no class to create and a constraint list cannot tell which kind is wanted,
  // so both refuse; constraints come in through adders such as AddCheck.
  TQDBMetaObjectDefs plain;
  EXPECT_QDB_ERROR(plain.InternalAddCreated(), 30339,
                   "The method 'InternalAddCreated' not overrided in class 'TQDBMetaObjectDefs' - Native error: 30339");
  EXPECT_QDB_ERROR(constraints.InternalAddCreated(), 30339,
                   "The method 'InternalAddCreated' not overrided in class 'TQDBConstraintDefs' - Native error: 30339");
  EXPECT_THROW(copy.GetFieldDef(0).Assign(indexes.GetIndexDef(0)), plat::EInvalidCast);
}

// Every member of every index definition of a list, in one text.
std::string Described(const TQDBIndexDefs& Indexes) {
  // One text lets a single EXPECT_EQ compare whole lists and show both on failure. A member added
  // to the index or column type must be added here too, or a copy that loses it goes unnoticed.
  std::string text;
  for (std::int32_t i = 0; i < Indexes.Count(); ++i) {
    const TQDBIndexDef& def = Indexes.GetIndexDef(i);
    text += def.Name() + "/" + def.SchemaName() + " " + std::to_string(def.ObjectID()) + " " +
            std::to_string(def.SchemaID()) + " " + std::to_string(def.IndexType()) + " " +
            std::to_string(def.Unique()) + std::to_string(def.Primary()) + std::to_string(def.Temporary()) +
            std::to_string(def.NeedRebuild()) + " " + std::to_string(def.RootPageNo()) + " " +
            std::to_string(def.SessionID()) + " " + std::to_string(def.TableState()) + " (";
    for (std::int32_t c = 0; c < def.ColumnCount(); ++c) {
      const TQDBIndexColumn& column = def.GetColumn(c);
      text += column.FieldName + " " + std::to_string(column.Descending) + std::to_string(column.CaseInsensitive) +
              " " + std::to_string(column.MaxIndexedSize) + ";";
    }
    text += ")\n";
  }
  return text;
}

TEST(CatalogDefinitions, AnIndexListCopiedOverAnotherEndsAsItsSource) {
  test::TCatalogFixture fixture;
  fixture.Indexes.GetIndexDef(1).SetTableState(9);
  fixture.Indexes.GetIndexDef(1).SetNeedRebuild(true);
  fixture.Indexes.GetIndexDef(0).SetSchemaName("Kitchen");
  // Lists shorter, as long as and longer than the source, holding other values.
  for (const int held : {0, 1, 2, 3}) {
    SCOPED_TRACE(held);
    TQDBIndexDefs target;
    // Old entries disagree with the source: entry 0 is temporary where the source's is not, and
    // entry 1 the reverse. Column counts run 3, 2, 1, so the first two must shrink to the source's
    // 2 and 1, and column 0 exists each time it is filled. A third entry must be dropped.
    for (int i = 0; i < held; ++i) {
      TQDBIndexDef& def = target.AddCreated();
      def.SetName("old" + std::to_string(i));
      def.SetObjectID(90 + i);
      def.SetRootPageNo(40);
      def.SetTemporary(i == 0);
      def.SetColumnCount(3 - i);
      def.GetColumn(0) = {"Other", true, true, 1};
    }
    target.Assign(fixture.Indexes);
    EXPECT_EQ(Described(target), Described(fixture.Indexes));
  }

  TQDBIndexDefs twins;
  twins.AddCreated().SetName("ByName");
  twins.AddCreated().SetName("BYNAME");
  TQDBIndexDefs target;
  // Filling the target first shows what a failed copy leaves: the two old definitions are gone and
  // only the one taken before the duplicate remains.
  target.Assign(fixture.Indexes);
  EXPECT_QDB_ERROR(target.Assign(twins), 10424, "Duplicate field name BYNAME - Native error: 10424");
  ASSERT_EQ(target.Count(), 1);
  EXPECT_EQ(target.GetIndexDef(0).Name(), "ByName");
}

TEST(CatalogDefinitions, SetNamesCutsAndLeavesTheTableSchemaName) {
  TQDBConstraintDefNotNull def;
  // SchemaName and TableSchemaName are separate members; SetNames writes only the first. Names of
  // 300 characters are cut to 255 without an error.
  def.SetTableSchemaName("Kept");
  def.SetNames(std::string(300, 'c'), "Recipes", std::string(300, 's'));
  EXPECT_EQ(def.ColumnName().size(), 255u);
  EXPECT_EQ(def.TableName(), "Recipes");
  EXPECT_EQ(def.SchemaName().size(), 255u);
  EXPECT_EQ(def.TableSchemaName(), "Kept");
}

TEST(CatalogDefinitions, ListsMoveInsertAndReplaceDefinitions) {
  test::TCatalogFixture fixture;
  TQDBFieldDefs& fields = fixture.Fields;
  fields.Move(2, 0);
  EXPECT_EQ(fields.GetFieldDef(0).Name(), "Photo");
  fields.Delete(1);
  EXPECT_EQ(fields.GetFieldDef(1).Name(), "ID");
  auto replacement = std::make_unique<TQDBFieldDef>();
  replacement->SetName("Rating");
  // The list takes over the definition, so replacement must not be used after the move. The list
  // goes from Photo, ID to Photo, Rating, and the insert at 0 then shifts Rating to position 2.
  fields.SetDef(1, std::move(replacement));
  fields.Insert(0, std::make_unique<TQDBFieldDef>());
  EXPECT_EQ(fields.Count(), 3);
  EXPECT_EQ(fields.GetFieldDef(2).Name(), "Rating");
  // Valid positions are 0 to 2, so 3 is refused, and the refused move must not lose the entry.
  EXPECT_THROW(fields.GetDef(3), plat::EListError);
  EXPECT_THROW(fields.Move(0, 3), plat::EListError);
  EXPECT_EQ(fields.Count(), 3);
}

TEST(CatalogDefinitions, AssignByNamesBuildsColumnsFromThreeLists) {
  TQDBIndexDef def;
  // The texts match exactly: desc and no_case in lower case set no flag and raise no error,
  // leaving those columns ascending and case-sensitive.
  def.AssignByNames(List({"A", "B", "C"}), List({"DESC", "desc", "ASC"}), List({"NO_CASE", "CASE", "no_case"}));
  ASSERT_EQ(def.ColumnCount(), 3);
  EXPECT_TRUE(def.GetColumn(0).Descending);
  EXPECT_FALSE(def.GetColumn(1).Descending);
  EXPECT_TRUE(def.GetColumn(0).CaseInsensitive);
  EXPECT_FALSE(def.GetColumn(2).CaseInsensitive);
  EXPECT_EQ(def.GetColumn(2).MaxIndexedSize, 20);
  // L1 counts the names and L2 the list that disagrees; the number tells which, 10278 for
  // directions and 10279 for case.
  EXPECT_QDB_ERROR(def.AssignByNames(List({"A"}), List({}), List({""})), 10278,
                   "Error - different list lengths. L1 = 1, L2 = 0 - Native error: 10278");
  EXPECT_QDB_ERROR(def.AssignByNames(List({"A"}), List({""}), List({"", ""})), 10279,
                   "Error - different list lengths. L1 = 1, L2 = 2 - Native error: 10279");
  def.SetColumnCount(1);
  EXPECT_EQ(def.ColumnCount(), 1);
  EXPECT_EQ(def.GetColumn(0).FieldName, "A");
}

TEST(CatalogDefinitions, FindIndexMatchesLeadingColumnsDirectionCaseAndSession) {
  // FindIndex needs the field list for the column types, since case sensitivity is weighed only
  // for string columns: A is one, B is not.
  TQDBFieldDefs fields;
  fields.AddCreated().SetName("A");
  fields.GetFieldDef(0).SetFieldDefDataType(aftString, 10);
  fields.AddCreated().SetName("B");
  fields.GetFieldDef(1).SetFieldDefDataType(aftInteger, 0);

  TQDBIndexDefs indexes;
  auto addIndex = [&](std::int32_t ID, plat::TStringList Names, plat::TStringList AscDesc, plat::TStringList Case) {
    TQDBIndexDef& def = indexes.AddCreated();
    def.SetObjectID(ID);
    def.AssignByNames(Names, AscDesc, Case);
    return &def;
  };
  // List order decides when several indexes fit: 1 and 3 both lead with A, and a search with an
  // empty case text gets 1.
  addIndex(1, List({"a", "B"}), List({"", ""}), List({"", ""}));
  addIndex(2, List({"B"}), List({"DESC"}), List({""}));
  addIndex(3, List({"A"}), List({""}), List({"NO_CASE"}));
  addIndex(4, List({"B"}), List({""}), List({""}))->SetTemporary(true);
  indexes.GetIndexDef(3).SetSessionID(7);

  struct TCase {
    const char* What;
    plat::TStringList Names, AscDesc, Case;
    std::int32_t Session, Expected;
  } cases[] = {
      {"leading column of a longer index", List({"A"}), List({""}), List({""}), 1, 1},
      {"no index on A alone for A, B", List({"A", "B"}), List({"", "DESC"}), List({"", ""}), 1, -1},
      {"descending column", List({"B"}), List({"DESC"}), List({""}), 1, 2},
      {"ascending asked, descending skipped", List({"B"}), List({"ASC"}), List({""}), 1, -1},
      {"case-insensitive string column", List({"A"}), List({""}), List({"NO_CASE"}), 1, 3},
      {"CASE skips a case-insensitive string column", List({"A"}), List({"ASC"}), List({"CASE"}), 1, 1},
      {"lower-case texts ask nothing", List({"A"}), List({"desc"}), List({"no_case"}), 1, 1},
      {"numeric column is not case-insensitive", List({"B"}), List({"ASC"}), List({"NO_CASE"}), 7, -1},
      {"numeric column serves CASE", List({"B"}), List({"ASC"}), List({"CASE"}), 7, 4},
      {"another session's temporary index", List({"B"}), List({"ASC"}), List({"CASE"}), 8, -1},
  };
  // An ascending B in session 1 finds nothing: index 1 does not lead with B, 2 is descending and 4
  // belongs to session 7. In session 7 the same search gives 4 with CASE, but -1 with NO_CASE.
  for (const TCase& c : cases)
    EXPECT_EQ(indexes.FindIndex(&c.Names, &c.AscDesc, &c.Case, c.Session, &fields), c.Expected) << c.What;

  // A case-insensitive numeric column still serves CASE: only string columns are held to it.
  indexes.GetIndexDef(1).GetColumn(0).CaseInsensitive = true;
  // The list called asc holds DESC, the direction of index 2, which an ascending search would pass
  // over.
  const plat::TStringList b = List({"B"}), asc = List({"DESC"}), sensitive = List({"CASE"});
  EXPECT_EQ(indexes.FindIndex(&b, &asc, &sensitive, 1, &fields), 2);
  EXPECT_TRUE(indexes.IsIndexExists(&b, &asc, &sensitive, 1, &fields));

  const plat::TStringList one = List({"A"}), two = List({"", ""});
  // Each list argument has its own number, in argument order, so the error tells which one was
  // nil.
  EXPECT_QDB_ERROR(indexes.FindIndex(nullptr, &one, &one, 1, &fields), 10389, "Nil pointer occured - Native error: 10389");
  EXPECT_QDB_ERROR(indexes.FindIndex(&one, nullptr, &one, 1, &fields), 10390, "Nil pointer occured - Native error: 10390");
  EXPECT_QDB_ERROR(indexes.FindIndex(&one, &one, nullptr, 1, &fields), 10391, "Nil pointer occured - Native error: 10391");
  // Lengths are checked against the names, directions as 10276 and case as 10277; a column without
  // a condition still needs an empty text.
  EXPECT_QDB_ERROR(indexes.FindIndex(&one, &two, &one, 1, &fields), 10276,
                   "Error - different list lengths. L1 = 1, L2 = 2 - Native error: 10276");
  EXPECT_QDB_ERROR(indexes.FindIndex(&one, &one, &two, 1, &fields), 10277,
                   "Error - different list lengths. L1 = 1, L2 = 2 - Native error: 10277");
}

TEST(CatalogDefinitions, AConstraintListOfAForeignKeyCannotBeCopied) {
  // No class holds a foreign key; a definition that claims the kind is refused.
  struct TForeignKey : TQDBConstraintDef {
    TForeignKey() : TQDBConstraintDef(ctFK, 0) {}
  };
  TQDBMetaObjectDefs source;
  source.InternalAdd(std::make_unique<TForeignKey>());
  TQDBConstraintDefs constraints;
  // Copying means creating a definition of the kind the source reports. With nothing to create for
  // ctFK, Assign raises instead of dropping the constraint.
  EXPECT_QDB_ERROR(constraints.Assign(source), 30035, "Not implemented yet - Native error: 30035");
}

}  // namespace
}  // namespace qdb
