// Field and index definitions, and the walk over ";"-separated field names.

#include <gtest/gtest.h>

#include "platform/data/ExtractFieldName.h"
#include "tests/platform/data/DataSetFixture.h"

namespace qdb::test {
namespace {

using namespace plat;

TEST(DefinitionsTest, ExtractFieldNameWalksTheList) {
  struct TCase {
    const char* List;
    std::vector<std::string> Names;
  };
  // A closing separator adds no name, so " A ; B ;" gives two, but an empty stretch before a
  // separator counts: "A;;B" gives three names and ";" gives one empty name. Blanks around a name
  // are dropped.
  for (const TCase& c : {TCase{"A", {"A"}}, TCase{"A;B", {"A", "B"}}, TCase{" A ; B ;", {"A", "B"}},
                         TCase{"A;;B", {"A", "", "B"}}, TCase{"", {}}, TCase{";", {""}}}) {
    std::vector<std::string> names;
    const std::string list = c.List;
    // The loop has no increment of its own: it ends only because ExtractFieldName moves pos past
    // the name and its separator. For "A;B" pos goes from 0 to 2 and then to the end.
    for (std::size_t pos = 0; pos < list.size();) names.push_back(ExtractFieldName(list, pos));
    EXPECT_EQ(names, c.Names) << c.List;
  }
}

TEST(DefinitionsTest, FieldDefsRefuseDuplicatesAndFindWithoutRegardToCase) {
  TTestDataSet ds;
  ds.SetName("T1");
  TFieldDefs& defs = ds.FieldDefs();
  defs.Add("Name", ftString, 20, true);
  defs.Add("ID", ftInteger);
  // The refused Add leaves the list as it was: the copy made below holds two definitions.
  EXPECT_EQ(DatabaseErrorOf([&] { defs.Add("NAME", ftInteger); }), "T1: Duplicate field name 'NAME'");
  EXPECT_EQ(defs.IndexOf("id"), 1);
  EXPECT_EQ(defs.Find("name").Size(), 20);
  EXPECT_TRUE(defs.Find("name").Required());
  // FieldNo counts from 1 while IndexOf counts from 0, so ID has index 1 and number 2.
  EXPECT_EQ(defs.Find("ID").FieldNo(), 2);
  EXPECT_EQ(DatabaseErrorOf([&] { defs.Find("X"); }), "T1: Field 'X' not found");
  TTestDataSet other;
  other.FieldDefs().Assign(defs);
  EXPECT_EQ(other.FieldDefs().Count(), 2);
  EXPECT_EQ(other.FieldDefs()[1].DataType(), ftInteger);
  defs.Clear();
  EXPECT_EQ(defs.Count(), 0);
}

TEST(DefinitionsTest, FieldDefsUpdateReadsTheDefinitionsOfAClosedDataset) {
  TTestDataSet ds;
  FillNames(ds, 1);
  ds.FieldDefs().Update();
  EXPECT_EQ(ds.Log, (std::vector<std::string>{"InternalInitFieldDefs", "InternalClose"}));
  EXPECT_EQ(ds.FieldDefs().Count(), 2);
  EXPECT_TRUE(ds.FieldDefs().Updated());
  ds.Log.clear();
  // Updated turns the second call into a no-op; the property change below drops the flag.
  ds.FieldDefs().Update();
  EXPECT_TRUE(ds.Log.empty());
  ds.DataEvent(dePropertyChange);
  EXPECT_FALSE(ds.FieldDefs().Updated());
}

TEST(DefinitionsTest, ACursorThatFailsToCloseAfterReadingDefinitionsRaisesItsError) {
  TTestDataSet ds;
  FillNames(ds, 1);
  ds.FailOn = {"InternalClose"};
  EXPECT_EQ(MessageOf<Exception>([&] { ds.FieldDefs().Update(); }), "Injected failure in InternalClose");
  // The flag stays false after the error, so a later Update is not skipped on the strength of a
  // failed read.
  EXPECT_FALSE(ds.FieldDefs().Updated());
}

TEST(DefinitionsTest, FieldDefsMakeFieldsOfTheirType) {
  TTestDataSet ds;
  ds.FieldDefs().Add("G", ftGuid, 38);
  ds.FieldDefs().Add("P", ftParadoxOle);
  TField* field = ds.FieldDefs()[0].CreateField(&ds);
  EXPECT_EQ(field->DataType(), ftGuid);
  EXPECT_EQ(field->Size(), 38);
  EXPECT_EQ(field->FieldName(), "G");
  // Add accepts a type that no field can be made for; the refusal comes only from CreateField.
  EXPECT_EQ(DatabaseErrorOf([&] { ds.FieldDefs()[1].CreateField(&ds); }), "Field 'P' is of an unknown type");
}

TEST(DefinitionsTest, FindIndexForFieldsTakesAnEqualListElseTheFirstThatStartsWithIt) {
  TTestDataSet ds;
  ds.SetName("T1");
  TIndexDefs& indexes = ds.IndexDefs();
  indexes.Add("idxABC", "A;B;C", ixUnique);
  indexes.Add("idxAB", "a;b", ixPrimary | ixCaseInsensitive);
  indexes.Add("idxABD", "A;B;D");
  indexes.Add("idxAx", "AX");
  struct TCase {
    const char* Fields;
    const char* Index;
  };
  // "A;B" must give idxAB although idxABC was added earlier and starts with the same names: an
  // equal list wins over a longer one. "A" equals none, so the first list that starts with it,
  // idxABC, is taken.
  for (const TCase& c : {TCase{"A;B", "idxAB"}, TCase{"A;B;C", "idxABC"}, TCase{"A", "idxABC"},
                         TCase{"a;B;d", "idxABD"}, TCase{"AX", "idxAx"}})
    EXPECT_EQ(indexes.FindIndexForFields(c.Fields).Name, c.Index) << c.Fields;
  // B occurs in three of the lists but leads none of them, so no index serves it.
  EXPECT_EQ(DatabaseErrorOf([&] { indexes.FindIndexForFields("B"); }), "T1: No index for fields 'B'");
  indexes.Clear();
  EXPECT_EQ(DatabaseErrorOf([&] { indexes.FindIndexForFields("A;B"); }), "T1: No index for fields 'A;B'");
}

TEST(DefinitionsTest, IndexDefsFindByNameAndCopy) {
  TTestDataSet ds;
  ds.SetName("T1");
  TIndexDef& def = ds.IndexDefs().Add("Primary", "ID", ixPrimary);
  // Add returns the stored definition itself, so this late change is part of what Assign copies
  // below.
  def.DescFields = "ID";
  EXPECT_EQ(ds.IndexDefs().Find("PRIMARY").Options, ixPrimary);
  EXPECT_EQ(DatabaseErrorOf([&] { ds.IndexDefs().Find("X"); }), "T1: Index 'X' not found");
  TTestDataSet other;
  other.IndexDefs().Assign(ds.IndexDefs());
  EXPECT_EQ(other.IndexDefs()[0].DescFields, "ID");
  EXPECT_EQ(other.IndexDefs().IndexOf("primary"), 0);
}

}  // namespace
}  // namespace qdb::test
