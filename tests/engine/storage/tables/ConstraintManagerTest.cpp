// The constraint manager: the checks and their messages, links to fields and indexes,
// automatic names, and the constraints that indexes imply.
#include <gtest/gtest.h>

#include <set>

#include "tests/engine/storage/tables/TableFixture.h"
#include "platform/text/CaseMapping.h"
#include "tests/support/QDBAsserts.h"

namespace qdb::test {
namespace {

// Checks records against the constraints of a Recipes table, both directly and through a post. The
// table starts with two definitions: number 0 forbids a null Name and number 1 keeps Rating
// between 0 and 4. Tests build a record with Record and pass its buffer to Check, or change the
// definitions first through Constraints and AddIndex; definitions added later begin at number 2.
// Record starts an insert without posting it, so a record is stored just when a test calls
// TableFixture::Insert.
struct ConstrainedRecipes : TableFixture {
  ConstrainedRecipes() : Cursor(CreateRecipes()) {}
  TQDBBaseConstraintManager& Constraints() { return *Cursor->Table().ConstraintManager(); }
  // A new record with Name, Rating and Code set (a null for -1 / empty).
  std::uint8_t* Record(const std::string& Name, std::int32_t Rating, std::int32_t Code) {
    // The buffer returned belongs to the cursor, and later SetInt calls change it in place. Since
    // -1 means null here, a test that wants a negative Rating must pass another number.
    Cursor->InternalInsert();
    if (!Name.empty()) SetText(*Cursor, fName, Name);
    Rating == -1 ? SetNull(*Cursor, fRating) : SetInt(*Cursor, fRating, Rating);
    Code == -1 ? SetNull(*Cursor, fCode) : SetInt(*Cursor, fCode, Code);
    return Cursor->FCurrentRecordBuffer;
  }
  bool Check(std::uint8_t* Record, bool Raise = true) {
    // With Raise false a violation comes back as false instead of an exception, though an
    // unimplemented constraint type still raises.
    return Constraints().CheckConstraints(0, Record, Cursor->FEditRecordBuffer, true, {}, Raise, true);
  }
  void AddIndex(const std::string& Name, std::vector<std::string> Fields, bool Unique, bool Primary) {
    TQDBIndexDefs defs;
    Cursor->AddIndex(AddIndexDef(defs, Name, std::move(Fields), Unique, Primary));
  }

  // A member of the derived struct, so it is created after the TableFixture base and destroyed
  // before it.
  std::unique_ptr<TestCursor> Cursor;
};

TEST(ConstraintManagerTest, ViolationsRaiseWithTheConstraintAndField) {
  ConstrainedRecipes t;
  EXPECT_QDB_ERROR(t.Check(t.Record("", 2, 1)), 30026,
                   "Constraint '$C_NotNull$Recipes$Name' violated. Value in field 'Name' cannot be null - Native "
                   "error: 30026");
  // Written as -1 - 1 because -1 would set a null, which passes the check; -2 is below the minimum
  // of 0.
  EXPECT_QDB_ERROR(t.Check(t.Record("Soup", -1 - 1, 1)), 30029,
                   "Constraint 'C_Rating' violated. Value in field 'Rating' cannot be lower than '0' - Native "
                   "error: 30029");
  EXPECT_QDB_ERROR(t.Check(t.Record("Soup", 5, 1)), 30030,
                   "Constraint 'C_Rating' violated. Value in field 'Rating' cannot be greater than '4' - Native "
                   "error: 30030");
  EXPECT_TRUE(t.Check(t.Record("Soup", -1, 1)));  // a null value passes CHECK
  EXPECT_TRUE(t.Check(t.Record("Soup", 4, 1)));
}

TEST(ConstraintManagerTest, APostThatViolatesReportsTheMessageAndStoresNothing) {
  ConstrainedRecipes t;
  // Goes through the post, where the violation is reported by a false result and the cursor's
  // error fields instead of an exception.
  EXPECT_FALSE(TableFixture::Insert(*t.Cursor, "", 2, 1));
  EXPECT_EQ(t.Cursor->FErrorCode, -8);
  EXPECT_EQ(t.Cursor->FErrorMessage,
            "Constraint '$C_NotNull$Recipes$Name' violated. Value in field 'Name' cannot be null - Native error: 30026");
  EXPECT_EQ(t.Cursor->GetRecordCount(), 0);
}

TEST(ConstraintManagerTest, ACheckWithOnlyAMaximumAcceptsAnythingUpToIt) {
  ConstrainedRecipes t;
  // Definition 1 is the Rating check, which the cast relies on. With its minimum cleared, -100000
  // passes, while 5 still exceeds the maximum of 4.
  static_cast<TQDBConstraintDefCheck&>(t.Constraints().ConstraintDefs().GetConstraintDef(1)).MinValue().Clear();
  EXPECT_TRUE(t.Check(t.Record("Soup", -100000, 1)));
  EXPECT_TRUE(t.Check(t.Record("Soup", 4, 1)));
  EXPECT_FALSE(t.Check(t.Record("Soup", 5, 1), false));
}

TEST(ConstraintManagerTest, APrimaryKeyMayNotBeWhollyNullNorRepeat) {
  ConstrainedRecipes t;
  t.AddIndex("idxKey", {"ID", "Code"}, true, true);
  EXPECT_EQ(t.Constraints().ConstraintDefs().GetConstraintDef(2).Name(), "C_PK$ID$Code");
  // A new record's ID is null until the post gives it its value.
  EXPECT_QDB_ERROR(t.Check(t.Record("Soup", 2, -1)), 30330,
                   "Constraint 'C_PK$ID$Code' violated. Value in field 'ID,Code' cannot be null - Native "
                   "error: 30330");
  EXPECT_TRUE(t.Check(t.Record("Soup", 2, 7)));  // one column set: on to the duplicate test, which an empty table passes
  ASSERT_TRUE(TableFixture::Insert(*t.Cursor, "Soup", 2, 7));
  const std::int32_t id = GetInt(*t.Cursor, fID);
  t.Record("Stew", 2, 8);
  // Gives the new record the stored record's ID. The key (id, 8) still differs from the stored
  // (id, 7), so the check passes until Code becomes 7 as well.
  SetInt(*t.Cursor, fID, id);
  EXPECT_TRUE(t.Check(t.Cursor->FCurrentRecordBuffer));
  SetInt(*t.Cursor, fCode, 7);
  EXPECT_QDB_ERROR(t.Check(t.Cursor->FCurrentRecordBuffer), 30319,
                   "Primary Key constraint 'C_PK$ID$Code' violated. Duplicate found. - Native error: 30319");
}

TEST(ConstraintManagerTest, AUniqueKeyMayNotRepeatAndItsIndexTakesItAlong) {
  ConstrainedRecipes t;
  t.AddIndex("idxCode", {"Code"}, true, false);
  ASSERT_TRUE(TableFixture::Insert(*t.Cursor, "Soup", 2, 7));
  EXPECT_QDB_ERROR(t.Check(t.Record("Stew", 2, 7)), 30320,
                   "Constraint unique 'C_Unique$Code' violated. Duplicate found. - Native error: 30320");
  t.Cursor->DeleteIndex("idxCode");
  // Back to the two definitions of the new table: deleting the index removed the unique constraint
  // it had implied, so Code 7 may repeat.
  EXPECT_EQ(t.Constraints().ConstraintDefs().Count(), 2);
  EXPECT_TRUE(t.Check(t.Record("Stew", 2, 7)));
}

TEST(ConstraintManagerTest, WithoutRaisingTheFirstViolationEndsTheCheck) {
  ConstrainedRecipes t;
  class ForeignKeyDef : public TQDBConstraintDef {
  public:
    ForeignKeyDef() : TQDBConstraintDef(ctFK, 0) {}
  };
  // Appended as definition 2, behind the not-null and the Rating check. An empty Name stops at
  // definition 0, while "Soup" passes both and reaches the foreign key.
  t.Constraints().ConstraintDefs().InternalAdd(std::make_unique<ForeignKeyDef>());
  EXPECT_FALSE(t.Check(t.Record("", 2, 1), false));  // the foreign key after it is not reached
  EXPECT_QDB_ERROR(t.Check(t.Record("Soup", 2, 1), false), 30036, "Not implemented yet - Native error: 30036");
}

TEST(ConstraintManagerTest, MissingFieldsAndIndexesNameTheirCheck) {
  ConstrainedRecipes t;
  TQDBConstraintDefs& defs = t.Constraints().ConstraintDefs();
  auto& notNull = static_cast<TQDBColumnConstraintDef&>(defs.GetConstraintDef(0));
  auto& check = static_cast<TQDBColumnConstraintDef&>(defs.GetConstraintDef(1));
  notNull.SetColumnObjectID(999);
  EXPECT_QDB_ERROR(t.Check(t.Record("Soup", 2, 1)), 30024, "Field #999 not found - Native error: 30024");
  // Removes the definition that would raise first, so that the Rating check with its unknown ID
  // 998 is reached.
  defs.Delete(0);
  check.SetColumnObjectID(998);
  EXPECT_QDB_ERROR(t.Check(t.Record("Soup", 2, 1)), 30028, "Field #998 not found - Native error: 30028");
  check.SetColumnName("Stars");
  EXPECT_QDB_ERROR(t.Constraints().LinkObjectId(check), 30027, "Field 'Stars' not found - Native error: 30027");
  check.SetColumnName("Rating");
  // Links the check to a real field again. Otherwise the last Check of this test would stop here
  // and not reach the primary key.
  t.Constraints().LinkObjectId(check);

  TQDBConstraintDefPrimary& pk = defs.AddPK();
  pk.SetIndexName("idxNone");
  EXPECT_QDB_ERROR(t.Constraints().LinkObjectId(pk), 30325, "Index 'idxNone' not found - Native error: 30325");
  TQDBConstraintDefUnique& unique = defs.AddUnique();
  unique.SetIndexName("idxNone");
  EXPECT_QDB_ERROR(t.Constraints().LinkObjectId(unique), 30326, "Index 'idxNone' not found - Native error: 30326");
  t.AddIndex("idxCode", {"Code"}, false, false);
  // Index names match without regard to case, so the index is now found and the error moves on to
  // the unknown column.
  pk.SetIndexName("IDXCODE");
  pk.Columns = {{"Stars", 0}};
  EXPECT_QDB_ERROR(t.Constraints().LinkObjectId(pk), 30331, "Field 'Stars' not found - Native error: 30331");
  unique.SetIndexName("idxCode");
  unique.Columns = {{"Stars", 0}};
  EXPECT_QDB_ERROR(t.Constraints().LinkObjectId(unique), 30332, "Field 'Stars' not found - Native error: 30332");
  pk.Columns = {{"code", 0}};
  t.Constraints().LinkObjectId(pk);
  EXPECT_EQ(pk.Columns[0].ColumnObjectID, t.Cursor->Table().FieldDefs().GetFieldDef(fCode).ObjectID());
  // Breaks the link just made, to show that Check finds key columns by object ID and not by name.
  pk.Columns[0].ColumnObjectID = 997;
  EXPECT_QDB_ERROR(t.Check(t.Record("Soup", 2, 1)), 30329, "Field #997 not found - Native error: 30329");
}

TEST(ConstraintManagerTest, AutomaticNamesAreDistinctAlsoWhenCut) {
  ConstrainedRecipes t;
  TQDBConstraintDefs& defs = t.Constraints().ConstraintDefs();
  // Has the same table and column as definition 0, whose automatic name is already taken, so the
  // new one needs a suffix of at most five characters.
  defs.AddNotNull().SetNames("Name", "Recipes", "");
  t.Constraints().FillConstraintAutoNames();
  const std::string base = "$C_NotNull$Recipes$Name";
  EXPECT_EQ(defs.GetConstraintDef(0).Name(), base);
  const std::string numbered = defs.GetConstraintDef(2).Name();
  // Finding the base at position 0 means that the numbered name begins with it.
  EXPECT_EQ(numbered.rfind(base, 0), 0u);
  EXPECT_GT(numbered.size(), base.size());
  EXPECT_LE(numbered.size(), base.size() + 5);

  const std::string longName(250, 'x');
  // Two parts of 250 characters exceed the limit of 255, so the names are cut. The three would be
  // equal after the cut unless each keeps room for something that tells it apart.
  for (int i = 0; i < 3; ++i) defs.AddCheck().SetNames(longName, longName, "");
  t.Constraints().FillConstraintAutoNames();
  std::set<std::string> names;
  for (std::int32_t i = 3; i < defs.Count(); ++i) {
    EXPECT_LE(defs.GetConstraintDef(i).Name().size(), 255u);
    // Compared in upper case, so names that differ just in letter case would count as one and fail
    // the test.
    names.insert(plat::AnsiUpperCase(defs.GetConstraintDef(i).Name()));
  }
  EXPECT_EQ(names.size(), 3u);

  defs.AddUnique();
  // A unique definition without a name gets no automatic one: filling the names raises.
  EXPECT_QDB_ERROR(t.Constraints().FillConstraintAutoNames(), 30038, "Not implemented yet - Native error: 30038");
}

TEST(ConstraintManagerTest, AnIndexAddedThroughATemporaryCursorImpliesNoConstraint) {
  ConstrainedRecipes t;
  // The same unique index adds a constraint through an ordinary cursor; with this flag set the
  // count stays at the table's own two.
  t.Cursor->FTemporary = true;
  t.AddIndex("idxCode", {"Code"}, true, false);
  EXPECT_EQ(t.Constraints().ConstraintDefs().Count(), 2);
}

}  // namespace
}  // namespace qdb::test
