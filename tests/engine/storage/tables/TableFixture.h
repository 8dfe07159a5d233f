#pragma once
// The table of the storage tests: Recipes (ID autoincrement, Name VARCHAR(40) NOT NULL,
// Rating INTEGER default 2 CHECK 0..4, Code INTEGER) in a test database, with the
// component layer's doubles registered and one session connected.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/foundation/values/QDBVariant.h"
#include "engine/storage/catalog/QDBIndexDefs.h"
#include "tests/engine/storage/tables/doubles/RecipesSchema.h"
#include "tests/engine/storage/tables/doubles/TestCursor.h"
#include "tests/engine/storage/tables/doubles/TestServices.h"
#include "tests/engine/storage/tables/doubles/TestTable.h"

namespace qdb::test {

inline void SetInt(TQDBCursor& Cursor, std::int32_t FieldNo, std::int32_t Value) {
  TQDBVariant value(bftSignedInt32);
  value.SetAsInteger(Value);
  Cursor.SetFieldValue(value, FieldNo, true, nullptr);
}
inline void SetText(TQDBCursor& Cursor, std::int32_t FieldNo, const std::string& Value) {
  TQDBVariant value(bftVarchar);
  value.SetAsAnsiString(Value);
  Cursor.SetFieldValue(value, FieldNo, true, nullptr);
}
inline void SetNull(TQDBCursor& Cursor, std::int32_t FieldNo) {
  TQDBVariant value;
  Cursor.SetFieldValue(value, FieldNo, true, nullptr);
}
inline std::int32_t GetInt(TQDBCursor& Cursor, std::int32_t FieldNo) {
  TQDBVariant value;
  Cursor.GetFieldValue(value, FieldNo, true);
  return value.IsNull() ? -999 : value.AsInteger();
}
inline std::string GetText(TQDBCursor& Cursor, std::int32_t FieldNo) {
  TQDBVariant value;
  Cursor.GetFieldValue(value, FieldNo, true);
  return value.AsAnsiString();
}

struct TableFixture {
  explicit TableFixture(RecordStore Store = RecordStore::Paged) : Database(Store) { Session.Connect(Database); }

  // Creates Recipes with the indexes given and opens a cursor on it.
  std::unique_ptr<TestCursor> CreateRecipes(const TQDBIndexDefs& Indexes = TQDBIndexDefs()) {
    auto cursor = std::make_unique<TestCursor>(Session, "Recipes");
    AddRecipeFields(cursor->FFieldDefs);
    AddRecipeConstraints(cursor->FConstraintDefs);
    cursor->FIndexDefs.Assign(Indexes);
    cursor->Open();
    return cursor;
  }
  std::unique_ptr<TestCursor> OpenCursor(TestSession& aSession, const std::string& Table = "Recipes") {
    auto cursor = std::make_unique<TestCursor>(aSession, Table);
    cursor->Open();
    return cursor;
  }
  std::unique_ptr<TestCursor> OpenCursor() { return OpenCursor(Session); }

  // Posts a new recipe; false with the cursor's error code when the post failed.
  static bool Insert(TestCursor& Cursor, const std::string& Name, std::int32_t Rating, std::int32_t Code) {
    Cursor.Insert([&] {
      if (!Name.empty()) SetText(Cursor, fName, Name);
      SetInt(Cursor, fRating, Rating);
      SetInt(Cursor, fCode, Code);
    });
    return Cursor.FErrorCode == 0;
  }
  // Names of the records in the cursor's order.
  static std::vector<std::string> Names(TestCursor& Cursor) {
    std::vector<std::string> names;
    Cursor.InternalFirst();
    while (Cursor.GetRecordBuffer(grmNext) == grrOK) names.push_back(GetText(Cursor, fName));
    return names;
  }

  RegisteredServices Services;
  TestDatabase Database;
  TestSession Session;
};

// An index over the named fields, ascending and case-sensitive.
inline TQDBIndexDef& AddIndexDef(TQDBIndexDefs& Indexes, const std::string& Name, std::vector<std::string> Fields,
                                 bool Unique = false, bool Primary = false) {
  TQDBIndexDef& def = Indexes.AddCreated();
  def.SetName(Name);
  def.SetUnique(Unique);
  def.SetPrimary(Primary);
  def.SetColumnCount(static_cast<std::int32_t>(Fields.size()));
  for (std::size_t i = 0; i < Fields.size(); ++i) def.GetColumn(static_cast<std::int32_t>(i)).FieldName = Fields[i];
  return def;
}

}  // namespace qdb::test
