#pragma once
// The node tests' table: Items (I INTEGER, B BYTE, D DATE, S VARCHAR(10), W WIDE
// VARCHAR(10), R DOUBLE, L BOOLEAN, N INTEGER), a MEMORY table made and opened through
// a local cursor, with the real planner and B-tree indexes of the in-memory engine.
// Rows are written field by field; a null argument leaves the field null. The engine
// runs while a table lives; the table is deleted with it.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "engine/components/cursor/QDBLocalCursor.h"
#include "engine/components/sessions/QDBLocalSession.h"
#include "engine/foundation/values/QDBVariant.h"
#include "engine/sql/nodes/QDBExprNodeField.h"
#include "engine/storage/catalog/QDBIndexDefs.h"
#include "tests/engine/sql/nodes/MemoryEngine.h"
#include "tests/engine/storage/tables/doubles/AddFieldDef.h"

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

struct NodeTable {
  // Makes the MEMORY table TableName with the Indexes given and opens it.
  explicit NodeTable(const TQDBIndexDefs& Indexes = TQDBIndexDefs(), const std::string& TableName = "Items")
      : Session(Engine.Connect()) {
    TQDBFieldDefs fields;
    AddFieldDef(fields, "I", aftInteger);
    AddFieldDef(fields, "B", aftByte);
    AddFieldDef(fields, "D", aftDate);
    AddFieldDef(fields, "S", aftString, 10);
    AddFieldDef(fields, "W", aftWideString, 10);
    AddFieldDef(fields, "R", aftDouble);
    AddFieldDef(fields, "L", aftBoolean);
    AddFieldDef(fields, "N", aftInteger);
    Engine.CreateTable(*Session, TableName, fields, Indexes);
    Cursor = Engine.OpenTable(*Session, TableName);
  }
  ~NodeTable() { Engine.DeleteTable(std::move(Cursor)); }
  NodeTable(const NodeTable&) = delete;
  NodeTable& operator=(const NodeTable&) = delete;

  // Posts a row; it is then the cursor's current record buffer.
  void Insert(const ItemRow& Row) {
    Cursor->InternalInsert();
    Cursor->InternalInitRecord(Cursor->FCurrentRecordBuffer, true);
    Set(iI, Row.I, [](TQDBVariant& v, std::int32_t x) { v.SetAsInteger(x); });
    Set(iB, Row.B, [](TQDBVariant& v, std::uint8_t x) { v.SetAsByte(x); });
    Set(iD, Row.D, [](TQDBVariant& v, std::int32_t x) { v.SetAsQDBDate(x); });
    Set(iS, Row.S, [](TQDBVariant& v, const std::string& x) { v.SetAsAnsiString(x); });
    Set(iW, Row.W, [](TQDBVariant& v, const std::u16string& x) { v.SetAsWideString(x); });
    Set(iR, Row.R, [](TQDBVariant& v, double x) { v.SetAsDouble(x); });
    Set(iL, Row.L, [](TQDBVariant& v, bool x) { v.SetAsBoolean(x); });
    Set(iN, Row.N, [](TQDBVariant& v, std::int32_t x) { v.SetAsInteger(x); });
    Cursor->InternalPost(true);
    Engine.ExpectPosted(*Cursor);
  }

  // A reference to a column of the table, bound to the cursor.
  std::unique_ptr<TQDBExprNodeField> Field(const std::string& Name) {
    return std::make_unique<TQDBExprNodeField>(Cursor.get(), Name, "");
  }

  MemoryEngine Engine;
  std::unique_ptr<TQDBLocalSession> Session;
  std::unique_ptr<TQDBLocalCursor> Cursor;

private:
  template <class T, class SetValue>
  void Set(ItemField FieldNo, const std::optional<T>& Value, SetValue Setter) {
    TQDBVariant value(Cursor->FFieldDefs.GetFieldDef(FieldNo).BaseFieldType());
    if (Value) Setter(value, *Value);
    Cursor->SetFieldValue(value, FieldNo, true, nullptr);
  }
};

// An index over the named fields, ascending and case-sensitive.
inline TQDBIndexDef& AddIndexDef(TQDBIndexDefs& Indexes, const std::string& Name, std::vector<std::string> Fields) {
  TQDBIndexDef& def = Indexes.AddCreated();
  def.SetName(Name);
  def.SetColumnCount(static_cast<std::int32_t>(Fields.size()));
  for (std::size_t i = 0; i < Fields.size(); ++i) def.GetColumn(static_cast<std::int32_t>(i)).FieldName = Fields[i];
  return def;
}

}  // namespace qdb::test
