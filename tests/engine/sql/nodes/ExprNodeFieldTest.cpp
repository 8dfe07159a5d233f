// Column references: values read from record buffers (nulls, links to the bytes),
// binding to cursors, visible fields and operators, outer references and their
// buffers, a reference that resolves nowhere this time, the planning questions, and
// the errors with their whole messages.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/sql/nodes/QDBExprNodeField.h"
#include "tests/engine/sql/nodes/NodeTable.h"
#include "tests/engine/sql/nodes/NodeValues.h"
#include "tests/engine/sql/nodes/doubles/TestAO.h"
#include "tests/support/QDBAsserts.h"

namespace qdb::test {
namespace {

TEST(ExprNodeFieldTest, ANullFieldIsANullOfUnknownType) {
  NodeTable t;
  t.Insert({.I = 1});
  // These are the columns left out of the row above. The type of a null value says nothing about
  // its column, so code that needs the type has to ask the node and not the value.
  for (const char* name : {"N", "S", "W", "D", "R", "L", "B"}) {
    auto field = t.Field(name);
    const TQDBVariant& value = *field->GetDataValue();
    EXPECT_TRUE(value.IsNull()) << name;
    EXPECT_EQ(value.DataType(), bftUnknown) << name;
  }
}

TEST(ExprNodeFieldTest, AValueLinksToTheBytesOfTheRecordBuffer) {
  NodeTable t;
  t.Insert({.I = 42, .S = "pear"});
  auto field = t.Field("I");
  const TQDBVariant& value = *field->GetDataValue();
  EXPECT_EQ(value.AsInteger(), 42);
  // The value refers to the record's bytes and holds no copy. It therefore depends on the buffer
  // staying alive and unchanged for as long as it is used.
  EXPECT_TRUE(value.IsDataLinked());
  const TQDBFieldDef& def = t.Cursor->FFieldDefs.GetFieldDef(iI);
  // The address is the start of the current record plus the column's offset in memory, so no
  // conversion or intermediate storage comes between.
  EXPECT_EQ(value.pData(), t.Cursor->FCurrentRecordBuffer + def.MemoryOffset());
  EXPECT_EQ(value.DataType(), bftSignedInt32);

  auto text = t.Field("s");  // names compare regardless of case
  EXPECT_EQ(text->GetDataValue()->AsAnsiString(), "pear");
  // The size is the column's size in the record and not the length of the stored text, so it does
  // not vary from row to row.
  EXPECT_EQ(text->GetDataSize(), t.Cursor->FFieldDefs.GetFieldDef(iS).MemoryDataSize());
  EXPECT_EQ(text->GetDataType(), aftString);
  EXPECT_EQ(text->GetPrecision(), 0);
}

TEST(ExprNodeFieldTest, RebindingTheBufferReadsAnotherRecord) {
  NodeTable t;
  t.Insert({.I = 1});
  // Copies the whole record before the second insert replaces the current one, so that the bytes
  // of the first stay available.
  std::vector<std::uint8_t> first(t.Cursor->FCurrentRecordBuffer,
                                  t.Cursor->FCurrentRecordBuffer + t.Cursor->FRecordBufferSize);
  t.Insert({.I = 2});
  auto field = t.Field("I");
  EXPECT_EQ(field->GetDataValue()->AsInteger(), 2);
  // The node keeps its column and offset and just reads from other bytes. The cursor still stands
  // on the second record.
  field->AssignCursorBuffer(first.data(), false);
  EXPECT_EQ(field->GetDataValue()->AsInteger(), 1);
}

TEST(ExprNodeFieldTest, AVisibleFieldNameFindsItsTableField) {
  NodeTable t;
  t.Insert({.I = 7, .S = "fig"});
  plat::TStringList names, aliases;
  names.Add("S");
  aliases.Add("Fruit");
  // Shows S under the name Fruit. The lookup below finds it regardless of case and yields the
  // number of the underlying table column, not its position among the visible fields.
  t.Cursor->ApplyProjection(names, aliases);
  TQDBExprNodeField field(t.Cursor.get(), "FRUIT", "");
  EXPECT_EQ(field.FieldNo(), iS);
  EXPECT_EQ(field.GetDataValue()->AsAnsiString(), "fig");
}

TEST(ExprNodeFieldTest, BindingErrors) {
  NodeTable t;
  // With a cursor given, the name is resolved in the constructor, which raises if the column is
  // missing. With a null cursor, as below, construction succeeds and the errors come from later
  // use.
  EXPECT_QDB_ERROR(TQDBExprNodeField(t.Cursor.get(), "Missing", "Items"), 30115,
                   "Field 'Missing' not found - Native error: 30115");
  TQDBExprNodeField unbound(nullptr, "I", "");
  EXPECT_EQ(unbound.FieldNo(), -1);
  EXPECT_QDB_ERROR(unbound.GetDataValue(), 30196, "Dataset and AO not assigned - Native error: 30196");
  EXPECT_QDB_ERROR(unbound.GetDataType(), 30284, "Cannot determine expression type - Native error: 30284");
  EXPECT_QDB_ERROR(unbound.AssignCursor(nullptr, nullptr, nullptr), 30202, "Value is Null - Native error: 30202");
}

// Two tables: the inner query's and the enclosing query's, both with I; the enclosing
// one also shows I as OuterI.
struct NestedTables {
  // The values 1 and 100 show which table a reference has read. The projection gives just the
  // outer table the name OuterI, so that name cannot resolve in the inner one.
  NestedTables() {
    Inner.Insert({.I = 1});
    Outer.Insert({.I = 100});
    plat::TStringList names, aliases;
    names.Add("I");
    aliases.Add("OuterI");
    Outer.Cursor->ApplyProjection(names, aliases);
  }
  NodeTable Inner;
  NodeTable Outer{TQDBIndexDefs(), "Outer"};
};

TEST(ExprNodeFieldTest, AReferenceTheCursorLacksFallsBackToTheParentCursor) {
  NestedTables n;
  TQDBExprNodeField field(nullptr, "OuterI", "");
  // The inner cursor is searched first and the parent cursor, the last argument, is the fallback.
  // Binding this way does not mark the node as an outer reference, so the fallback and the outer
  // mark are separate things.
  field.AssignCursor(n.Inner.Cursor.get(), nullptr, n.Outer.Cursor.get());
  EXPECT_EQ(field.Cursor(), n.Outer.Cursor.get());
  EXPECT_FALSE(field.IsOuterReference());
  EXPECT_EQ(field.GetDataValue()->AsInteger(), 100);
  EXPECT_QDB_ERROR(field.AssignCursor(n.Inner.Cursor.get(), nullptr, nullptr), 30115,
                   "Field 'OuterI' not found - Native error: 30115");
  // The failed call has also dropped the earlier binding, so the node cannot go on reading the
  // parent's record after the error.
  EXPECT_EQ(field.Cursor(), nullptr);
}

TEST(ExprNodeFieldTest, OuterAndInnerReferencesTakeOnlyTheirOwnBuffers) {
  NestedTables n;
  TQDBExprNodeField inner(nullptr, "I", "");
  TQDBExprNodeField outer(nullptr, "I", "");
  // The parent cursor makes a name the inner query does not resolve an outer one.
  EXPECT_TRUE(outer.CanBeAssigned(nullptr, nullptr, n.Outer.Cursor.get(), false));
  EXPECT_TRUE(outer.IsOuterReference());
  inner.AssignCursor(n.Inner.Cursor.get(), nullptr, n.Outer.Cursor.get());
  outer.AssignCursor(n.Inner.Cursor.get(), nullptr, n.Outer.Cursor.get());
  EXPECT_EQ(inner.Cursor(), n.Inner.Cursor.get());
  EXPECT_EQ(outer.Cursor(), n.Outer.Cursor.get());
  EXPECT_EQ(inner.GetDataValue()->AsInteger(), 1);
  EXPECT_EQ(outer.GetDataValue()->AsInteger(), 100);

  std::vector<std::uint8_t> other(n.Inner.Cursor->FCurrentRecordBuffer,
                                  n.Inner.Cursor->FCurrentRecordBuffer + n.Inner.Cursor->FRecordBufferSize);
  n.Inner.Insert({.I = 2});  // a new inner buffer content to tell them apart
  std::vector<std::uint8_t> second(n.Inner.Cursor->FCurrentRecordBuffer,
                                   n.Inner.Cursor->FCurrentRecordBuffer + n.Inner.Cursor->FRecordBufferSize);
  // The second argument says whose buffer this is. With false it belongs to the inner query, so
  // the outer reference ignores it and still reads 100.
  for (TQDBExprNodeField* node : {&inner, &outer}) node->AssignCursorBuffer(other.data(), false);
  EXPECT_EQ(inner.GetDataValue()->AsInteger(), 1);
  EXPECT_EQ(outer.GetDataValue()->AsInteger(), 100);
  // With true the roles are reversed: the outer reference moves to the new bytes and reads 2,
  // while the inner one keeps the buffer it had. An inner record can serve here because both
  // tables are built with the same columns.
  for (TQDBExprNodeField* node : {&inner, &outer}) node->AssignCursorBuffer(second.data(), true);
  EXPECT_EQ(inner.GetDataValue()->AsInteger(), 1);
  EXPECT_EQ(outer.GetDataValue()->AsInteger(), 2);
}

TEST(ExprNodeFieldTest, AnOuterReferenceThatResolvesNowhereIsLeftUnbound) {
  NestedTables n;
  TQDBExprNodeField outer(nullptr, "OuterI", "");
  // The remaining steps depend on the outer mark that this call sets, so a failure here ends the
  // test.
  ASSERT_TRUE(outer.CanBeAssigned(nullptr, nullptr, n.Outer.Cursor.get(), false));
  outer.AssignCursor(n.Inner.Cursor.get(), nullptr, n.Outer.Cursor.get());
  EXPECT_EQ(outer.GetDataValue()->AsInteger(), 100);
  // Rebound where the enclosing query has no such column: the old parent binding is
  // not kept.
  outer.AssignCursor(n.Inner.Cursor.get(), nullptr, n.Inner.Cursor.get());
  // For a marked outer reference the failed lookup raises nothing at binding time, unlike the
  // unmarked reference in the fallback test. The error is put off until the value is read.
  EXPECT_EQ(outer.Cursor(), nullptr);
  EXPECT_EQ(outer.FieldNo(), -1);
  EXPECT_QDB_ERROR(outer.GetDataValue(), 30196, "Dataset and AO not assigned - Native error: 30196");
}

TEST(ExprNodeFieldTest, BindingToAnOperatorColumn) {
  // Each column is given as table, name, type and size. Two tables have an X on purpose, and the
  // row holds a different number in each column so that the value shows which one was read.
  TestAO ao({{"t", "A", aftInteger, 4}, {"t", "X", aftString, 10}, {"u", "X", aftSmallint, 2}});
  ao.AddIntRow({5, 6, 7});
  TQDBExprNodeField x(nullptr, "X", "");
  x.AssignAO(&ao, nullptr, nullptr);
  EXPECT_EQ(x.AO(), &ao);
  EXPECT_EQ(x.FieldNo(), 1);  // two columns answer: binding takes the first
  EXPECT_EQ(x.GetDataType(), aftString);
  EXPECT_EQ(x.GetDataSize(), 10);
  EXPECT_EQ(x.GetDataValue()->AsInteger(), 6);
  // Planning refuses the ambiguous name, and takes a qualified one.
  EXPECT_FALSE(x.CanBeAssigned(&ao, nullptr, nullptr, false));
  TQDBExprNodeField ux(nullptr, "X", "u");
  EXPECT_TRUE(ux.CanBeAssigned(&ao, nullptr, nullptr, false));
  ux.AssignAO(&ao, nullptr, nullptr);
  EXPECT_EQ(ux.GetDataValue()->AsInteger(), 7);

  // A name the operator lacks goes to the enclosing query's operator.
  TestAO parent({{"p", "P", aftInteger, 4}});
  parent.AddIntRow({99});
  TQDBExprNodeField p(nullptr, "P", "");
  // The operator has no P, so the name resolves in the parent and the node is marked as an outer
  // reference. AssignAO below then binds it to the parent.
  EXPECT_TRUE(p.CanBeAssigned(&ao, &parent, nullptr, false));
  EXPECT_TRUE(p.IsOuterReference());
  p.AssignAO(&ao, &parent, nullptr);
  EXPECT_EQ(p.AO(), &parent);
  EXPECT_EQ(p.GetDataValue()->AsInteger(), 99);
}

TEST(ExprNodeFieldTest, AReferenceMissingFromANewOperatorNeverReadsTheOldOne) {
  TestAO a({{"", "X", aftInteger, 4}});
  a.AddIntRow({1});
  TestAO b({{"", "Y", aftInteger, 4}});
  b.AddIntRow({2});
  TQDBExprNodeField x(nullptr, "X", "");
  x.AssignAO(&a, nullptr, nullptr);
  EXPECT_EQ(x.GetDataValue()->AsInteger(), 1);
  // The operator counts its reads. One read is the baseline that the last check compares with
  // after the failed rebinding.
  EXPECT_EQ(a.Reads, 1);
  // The message joins table and column with a dot even when no table was named, hence ".X".
  EXPECT_QDB_ERROR(x.AssignAO(&b, nullptr, nullptr), 30197, "Field '.X' not found - Native error: 30197");
  EXPECT_EQ(x.AO(), nullptr);
  EXPECT_QDB_ERROR(x.GetDataValue(), 30196, "Dataset and AO not assigned - Native error: 30196");
  // The count has not moved, which shows that the failed read did not fall back to the first
  // operator's row.
  EXPECT_EQ(a.Reads, 1);

  TQDBExprNodeField qualified(nullptr, "X", "T");
  EXPECT_QDB_ERROR(qualified.AssignAO(&b, nullptr, nullptr), 30197, "Field 'T.X' not found - Native error: 30197");
}

TEST(ExprNodeFieldTest, AnOperatorBindingReadsNoRecordBuffer) {
  TestAO ao({{"", "I", aftInteger, 4}});
  ao.AddIntRow({3});
  TQDBExprNodeField field(nullptr, "I", "");
  field.AssignAO(&ao, nullptr, nullptr);
  // The bytes are filled with 0xFF so that a value read from them by mistake could not come out as
  // the expected 3.
  std::vector<std::uint8_t> buffer(64, 0xFF);
  field.AssignCursorBuffer(buffer.data(), false);
  EXPECT_EQ(field.GetDataValue()->AsInteger(), 3);
}

TEST(ExprNodeFieldTest, AliasesOfPlainColumnsAreReplaced) {
  struct Case {
    std::string Field, Table;
    TQDBSelectListItem Item;
    std::string ExpectedField, ExpectedTable;
  };
  // An alias is replaced when the reference names no table or names the item's own table, both
  // compared regardless of case. The replacement also sets the table, so "total" becomes t.Sum1. A
  // different table, an alias that does not match, or an expression item leaves the reference as
  // it was.
  const Case cases[] = {
      {"total", "", {.TableName = "t", .FieldName = "Sum1", .Pseudonym = "TOTAL"}, "Sum1", "t"},
      {"total", "T", {.TableName = "t", .FieldName = "Sum1", .Pseudonym = "Total"}, "Sum1", "t"},
      {"total", "u", {.TableName = "t", .FieldName = "Sum1", .Pseudonym = "Total"}, "total", "u"},
      {"total", "", {.FieldName = "", .IsExpression = true, .Pseudonym = "total"}, "total", ""},
      {"other", "", {.TableName = "t", .FieldName = "Sum1", .Pseudonym = "total"}, "other", ""},
  };
  for (const Case& c : cases) {
    TQDBExprNodeField field(nullptr, c.Field, c.Table);
    field.ReplacePseudonyms({c.Item});
    EXPECT_EQ(field.FieldName(), c.ExpectedField) << c.Field << " " << c.Table;
    EXPECT_EQ(field.TableName(), c.ExpectedTable) << c.Field << " " << c.Table;
  }
  // A replacement is seen by the items that follow.
  TQDBExprNodeField chained(nullptr, "a", "");
  // The order of the items matters: "a" becomes "b" through the first and "c" through the second.
  // With the two items swapped, "b" would not yet be the name when its item is passed.
  chained.ReplacePseudonyms({{.FieldName = "b", .Pseudonym = "a"}, {.FieldName = "c", .Pseudonym = "b"}});
  EXPECT_EQ(chained.FieldName(), "c");
}

TEST(ExprNodeFieldTest, GroupByListsAndSelectItems) {
  TQDBExprNodeField field(nullptr, "Rating", "r");
  // The list is split at semicolons, surrounding blanks are ignored, and names are compared whole
  // and regardless of case, so "Ratings" does not match Rating. The node's table name "r" plays no
  // part in the match.
  EXPECT_TRUE(field.CanBeUsedInGroupBy("Name; RATING"));
  EXPECT_TRUE(field.CanBeUsedInGroupBy("rating"));
  EXPECT_FALSE(field.CanBeUsedInGroupBy("Name;Ratings"));
  EXPECT_FALSE(field.CanBeUsedInGroupBy(""));
  TQDBSelectListItem item;
  // Passes on the names as the node holds them, with the table qualifier in a separate field and
  // the original letter case kept.
  field.FillItem(item);
  EXPECT_EQ(item.TableName, "r");
  EXPECT_EQ(item.FieldName, "Rating");
}

}  // namespace
}  // namespace qdb::test
