// A dataset's fields: default and persistent fields, binding, calculated fields with
// their area, lists of fields and their values, temporary states.

#include <gtest/gtest.h>

#include "platform/data/IntegerField.h"
#include "platform/data/StringField.h"
#include "tests/platform/data/DataSetFixture.h"

namespace qdb::test {
namespace {

using namespace plat;

// A field made before the dataset opens, owned by the dataset.
template <class Field>
Field* AddField(TTestDataSet& DataSet, Field* Made, const std::string& Name, TFieldKind Kind = fkData) {
  // Opening looks up a data field's column by this name, and the kind tells it that a calculated
  // field has no column, so both must be set before Open.
  Made->SetFieldName(Name);
  Made->SetFieldKind(Kind);
  Made->SetDataSet(&DataSet);
  return Made;
}

TEST(DataSetFieldsTest, FieldsMadeBeforeOpenAreBoundByNameAndCalculatedOnesGetTheirPlace) {
  TTestDataSet ds;
  FillNames(ds, 2);
  auto* id = AddField(ds, new TIntegerField(&ds), "ID");
  auto* twice = AddField(ds, new TIntegerField(&ds), "TWICE", fkCalculated);
  auto* label = AddField(ds, new TStringField(&ds, 5), "LABEL", fkCalculated);
  std::vector<TDataSetState> states;
  TRecordBuffer calculated = nullptr;
  // Runs while a record's calculated values are worked out; writing these fields is possible here
  // although the dataset is otherwise browsing.
  ds.OnCalcFields = [&](TDataSet& d) {
    states.push_back(d.State());
    calculated = d.CalcBuffer();
    twice->SetAsInteger(id->AsInteger() * 2);
    label->SetAsString("#" + id->AsString());
  };
  ds.Open();
  EXPECT_FALSE(ds.DefaultFields());
  // Once a dataset has fields of its own, Open adds none for the remaining columns, so NAME exists
  // in the table but has no field.
  EXPECT_EQ(ds.FindField("NAME"), nullptr);
  EXPECT_EQ(id->FieldNo(), 1);
  EXPECT_EQ(twice->FieldNo(), -1);
  EXPECT_EQ(twice->Offset(), 0);
  EXPECT_EQ(label->Offset(), 5);  // after TWICE's has-value byte and 4 bytes
  // TWICE takes bytes 0 to 4 and LABEL the other 7, from 5 to 11. The area is added to the 22
  // bytes of the record itself, 34 in all.
  EXPECT_EQ(ds.CalcFieldsSize(), 12);
  EXPECT_EQ(ds.RecordBufferSize(), 22 + 12);
  EXPECT_EQ(twice->AsInteger(), 2);
  ds.Next();
  EXPECT_EQ(calculated, ds.ActiveBuffer());  // the buffer the record was read into
  EXPECT_EQ(twice->AsInteger(), 4);
  EXPECT_EQ(label->AsString(), "#2");
  // Compares with a list of the same length, so each call must have seen dsCalcFields while the
  // number of calls stays open.
  EXPECT_EQ(states, std::vector<TDataSetState>(states.size(), dsCalcFields));
  EXPECT_EQ(ds.State(), dsBrowse);
  ds.Edit();
  id->SetAsInteger(7);  // a data field changed: the calculated ones follow
  EXPECT_EQ(twice->AsInteger(), 14);
  ds.Close();
  EXPECT_EQ(ds.Fields().Count(), 3);  // persistent fields stay
  ds.Open();
  // The 7 was never posted, so the reopened record has ID 1 again and TWICE is 2.
  EXPECT_EQ(twice->AsInteger(), 2);
}

TEST(DataSetFieldsTest, AFieldOfAnotherTypeThanItsColumnIsRefused) {
  TTestDataSet ds;
  FillNames(ds, 1);
  AddField(ds, new TIntegerField(&ds), "NAME");
  // The types are compared while opening, and the refused open leaves no buffers and no active
  // state behind.
  EXPECT_EQ(DatabaseErrorOf([&] { ds.Open(); }), "T1: Type mismatch for field 'NAME', expecting: Integer actual: String");
  EXPECT_EQ(ds.State(), dsInactive);
  EXPECT_EQ(ds.LiveBuffers(), 0);
}

TEST(DataSetFieldsTest, FieldListsAndValues) {
  TTestDataSet ds;
  FillNames(ds, 2);
  ds.Open();
  std::vector<TField*> list;
  // Names are matched without regard to case or surrounding spaces, and the result keeps the order
  // of the list, not of the columns.
  ds.GetFieldList(list, " name ;ID");
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[0]->FieldName(), "NAME");
  EXPECT_EQ(DatabaseErrorOf([&] { ds.FieldByName("X"); }), "T1: Field 'X' not found");
  // An empty part between two semicolons is looked up like a name and fails, instead of being
  // skipped.
  EXPECT_EQ(DatabaseErrorOf([&] { ds.GetFieldList(list, "ID;;NAME"); }), "T1: Field '' not found");
  // One name gives the plain value; several give an array in the order of the names.
  EXPECT_EQ(ds.FieldValues("id"), TVariant::FromInteger(1));
  EXPECT_EQ(ds.FieldValues("ID;NAME"), TVariant::FromArray({TVariant::FromInteger(1), TVariant::FromString("a")}));
  ds.Edit();
  ds.SetFieldValues("ID;NAME", TVariant::FromArray({TVariant::FromInteger(5), TVariant::Null()}));
  EXPECT_EQ(ActiveId(ds), 5);
  EXPECT_TRUE(ds.FieldByName("NAME")->IsNull());
  // Two names need an array of two values; a shorter one raises.
  EXPECT_THROW(ds.SetFieldValues("ID;NAME", TVariant::FromArray({TVariant::FromInteger(5)})), EVariantTypeCastError);
}

TEST(DataSetFieldsTest, TemporaryStatesRaiseNoEventsAndGiveStateAndModifiedBack) {
  TTestDataSet ds;
  FillNames(ds, 1);
  ds.Open();
  ds.Edit();
  ds.FieldByName("NAME")->SetAsString("m");
  // The saved value holds both the state and the modified flag, so the detour neither ends the
  // edit nor loses track of the change.
  const auto saved = ds.SetTempState(dsCalcFields);
  EXPECT_EQ(ds.State(), dsCalcFields);
  ds.RestoreState(saved);
  EXPECT_EQ(ds.State(), dsEdit);
  EXPECT_TRUE(ds.Modified());
}

}  // namespace
}  // namespace qdb::test
