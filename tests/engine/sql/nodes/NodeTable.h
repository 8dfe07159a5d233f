#pragma once
// The node tests' table: Items (I INTEGER, B BYTE, D DATE, S VARCHAR(10), W WIDE
// VARCHAR(10), R DOUBLE, L BOOLEAN, N INTEGER) in a test database with records in
// memory, opened through a test cursor. Rows are written field by field; a null
// argument leaves the field null.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "engine/foundation/values/QDBVariant.h"
#include "engine/sql/nodes/QDBExprNodeField.h"
#include "engine/storage/btree/QDBBTreeRecordIndex.h"
#include "engine/storage/planner/QDBTableSearchPlanner.h"
#include "tests/engine/storage/tables/TableFixture.h"

namespace qdb::test {

enum ItemField { iI, iB, iD, iS, iW, iR, iL, iN };

struct ItemRow {
  std::optional<std::int32_t> I = std::nullopt;
  std::optional<std::uint8_t> B = std::nullopt;
  std::optional<std::int32_t> D = std::nullopt;  // day number
  std::optional<std::string> S = std::nullopt;
  std::optional<std::u16string> W = std::nullopt;
  std::optional<double> R = std::nullopt;
  std::optional<bool> L = std::nullopt;
  std::optional<std::int32_t> N = std::nullopt;
};

struct NodeTable : TableFixture {
  // With the real planner and B-tree indexes; Indexes are made with the table.
  explicit NodeTable(const TQDBIndexDefs& Indexes = TQDBIndexDefs()) : TableFixture(RecordStore::Large) {
    Database.IndexFactory = &Factory;
    Database.PlannerFactory = [](TQDBTableData& Table) { return std::make_unique<TQDBTableSearchPlanner>(Table); };
    Cursor = std::make_unique<TestCursor>(Session, "Items");
    AddField("I", aftInteger, 0);
    AddField("B", aftByte, 0);
    AddField("D", aftDate, 0);
    AddField("S", aftString, 10);
    AddField("W", aftWideString, 10);
    AddField("R", aftDouble, 0);
    AddField("L", aftBoolean, 0);
    AddField("N", aftInteger, 0);
    Cursor->FIndexDefs.Assign(Indexes);
    Cursor->Open();
  }

  void AddField(const std::string& Name, TQDBAdvancedFieldType Type, std::int32_t Size) {
    TQDBFieldDef& def = Cursor->FFieldDefs.AddCreated();
    def.SetName(Name);
    def.SetFieldDefDataType(Type, Size);
  }

  // Posts a row; it is then the cursor's current record buffer.
  void Insert(const ItemRow& Row) {
    Cursor->Insert([&] {
      Set(iI, Row.I, [](TQDBVariant& v, std::int32_t x) { v.SetAsInteger(x); });
      Set(iB, Row.B, [](TQDBVariant& v, std::uint8_t x) { v.SetAsByte(x); });
      Set(iD, Row.D, [](TQDBVariant& v, std::int32_t x) { v.SetAsQDBDate(x); });
      Set(iS, Row.S, [](TQDBVariant& v, const std::string& x) { v.SetAsAnsiString(x); });
      Set(iW, Row.W, [](TQDBVariant& v, const std::u16string& x) { v.SetAsWideString(x); });
      Set(iR, Row.R, [](TQDBVariant& v, double x) { v.SetAsDouble(x); });
      Set(iL, Row.L, [](TQDBVariant& v, bool x) { v.SetAsBoolean(x); });
      Set(iN, Row.N, [](TQDBVariant& v, std::int32_t x) { v.SetAsInteger(x); });
    });
  }

  // A reference to a column of Items, bound to the cursor.
  std::unique_ptr<TQDBExprNodeField> Field(const std::string& Name) {
    return std::make_unique<TQDBExprNodeField>(Cursor.get(), Name, "");
  }

  TQDBBTreeIndexFactory Factory;
  std::unique_ptr<TestCursor> Cursor;

private:
  template <class T, class SetValue>
  void Set(ItemField FieldNo, const std::optional<T>& Value, SetValue Setter) {
    TQDBVariant value(Cursor->FFieldDefs.GetFieldDef(FieldNo).BaseFieldType());
    if (Value) Setter(value, *Value);
    Cursor->SetFieldValue(value, FieldNo, true, nullptr);
  }
};

}  // namespace qdb::test
