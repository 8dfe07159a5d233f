#pragma once
// The database file of the disk table tests: a cookbook file in a fresh folder with
// the component layer's doubles registered (BLOB field streams among them), sessions connected through the disk
// database, and the table Dishes (ID autoincrement, Title VARCHAR(40) indexed, Photo
// BLOB) driven through the tests' cursor.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/foundation/values/QDBVariant.h"
#include "platform/rtl/StringList.h"
#include "engine/storage/catalog/QDBIndexDefs.h"
#include "engine/storage/disk/QDBDiskPageManager.h"
#include "engine/storage/disktables/QDBDiskDatabaseData.h"
#include "engine/storage/disktables/QDBDiskTableData.h"
#include "tests/engine/storage/disk/DiskFileHelpers.h"
#include "tests/engine/storage/disktables/DishesSchema.h"
#include "tests/engine/storage/tables/TableFixture.h"
#include "tests/support/TempDir.h"

namespace qdb::test {

struct DiskFixture {
  DiskFixture() { Create(); }
  ~DiskFixture() { DisconnectAll(); }

  std::unique_ptr<TQDBDiskDatabaseData> MakeDatabase(const std::string& Path) const {
    auto database = std::make_unique<TQDBDiskDatabaseData>();
    database->SetDatabaseName(Path);
    database->SetPassword(Password);
    database->SetPageSize(PageSize);
    database->SetMaxSessionCount(MaxSessionCount);
    return database;
  }
  void Create() { MakeDatabase(Path)->CreateDatabase(); }
  // Connects the session, opening the file when no database object is there.
  void Connect(TestSession& aSession) {
    if (!Database) Database = MakeDatabase(Path);
    aSession.Connect(*Database);
  }
  void Disconnect(TestSession& aSession) {
    if (aSession.Database == nullptr) return;
    aSession.Database->DisconnectSession(aSession);
    aSession.Database = nullptr;
  }
  // Closes every cursor's table and session, and with them the file.
  void DisconnectAll() {
    Cursors.clear();
    if (!Database) return;
    for (TestSession* session : {&Session, &Other}) Disconnect(*session);
    Database.reset();
  }
  void Reopen() {
    DisconnectAll();
    Connect(Session);
  }

  void CreateDishes(TestSession& aSession, const std::string& Name = "Dishes") {
    TestCursor cursor(aSession, Name);
    AddDishFields(cursor.FFieldDefs);
    AddIndexDef(cursor.FIndexDefs, "ByTitle", {"Title"});
    cursor.CreateTable(cursor.FFieldDefs, cursor.FIndexDefs, cursor.FConstraintDefs);
  }
  TestCursor& Open(TestSession& aSession, const std::string& Name = "Dishes", bool Exclusive = false) {
    auto cursor = std::make_unique<TestCursor>(aSession, Name);
    cursor->FExclusive = Exclusive;
    cursor->Open();
    Cursors.push_back(std::move(cursor));
    return *Cursors.back();
  }
  static TQDBDiskTableData& Table(TestCursor& Cursor) { return static_cast<TQDBDiskTableData&>(Cursor.Table()); }
  TQDBDiskPageManager& Pages() { return *Database->DiskPageManager(); }

  // Posts a new dish; the photo is left null when empty. False with the cursor's error
  // code when the post failed.
  static bool AddDish(TestCursor& Cursor, const std::string& Title, const std::string& Photo = "") {
    Cursor.Insert([&] {
      SetText(Cursor, dTitle, Title);
      if (!Photo.empty()) WritePhoto(Cursor, Photo);
    });
    return Cursor.FErrorCode == 0;
  }
  static void WritePhoto(TestCursor& Cursor, const std::string& Photo) {
    std::unique_ptr<TQDBStream> stream = Table(Cursor).InternalCreateBlobStream(Cursor, true, dPhoto, bomWrite);
    stream->Write(Photo.data(), std::int32_t(Photo.size()));
    stream->SetModified(true);  // as the dataset layer marks a written value
    Table(Cursor).WriteBLOBFieldToRecordBuffer(Cursor, dPhoto, *stream);
  }
  static std::string ReadPhoto(TestCursor& Cursor) {
    std::unique_ptr<TQDBStream> stream = Table(Cursor).InternalCreateBlobStream(Cursor, false, dPhoto, bomRead);
    std::string photo(std::size_t(stream->Size()), '\0');
    stream->Read(photo.data(), std::int32_t(photo.size()));
    return photo;
  }
  // Orders the cursor by a temporary index on ID descending, made for it.
  static void OrderByTemporaryIndex(TestCursor& Cursor) {
    plat::TStringList fields, order, cases;
    fields.Add("ID");
    order.Add("DESC");
    cases.Add("CASE");
    bool created = false;
    Cursor.SetIndexName(Cursor.FindOrCreateIndex(fields, order, cases, created));
    EXPECT_TRUE(created);
  }
  // Titles in the cursor's order.
  static std::vector<std::string> Titles(TestCursor& Cursor) {
    std::vector<std::string> titles;
    Cursor.InternalFirst();
    while (Cursor.GetRecordBuffer(grmNext) == grrOK) titles.push_back(GetText(Cursor, dTitle));
    return titles;
  }

  TempDir Dir;
  std::string Path = Dir.File("cookbook.qdb");
  TQDBPassword Password;
  std::int32_t PageSize = 4096;
  std::int32_t MaxSessionCount = 20;
  RegisteredServices Services;
  std::unique_ptr<TQDBDiskDatabaseData> Database;
  TestSession Session;
  TestSession Other;
  std::vector<std::unique_ptr<TestCursor>> Cursors;
};

// Drops Target and gives Replacing its name through the storage's table objects, which
// are freed afterwards as the cursor layer frees them.
inline void ReplaceTable(TQDBDiskDatabaseData& Database, TestSession& Session, const std::string& Target,
                         const std::string& Replacing) {
  TestCursor table(Session, Target), replacing(Session, Replacing);
  auto& replaced = static_cast<TQDBDiskTableData&>(*Database.FindOrCreateTableData(table));
  auto& replacement = static_cast<TQDBDiskTableData&>(*Database.FindOrCreateTableData(replacing));
  try {
    replaced.ReplaceBy(replacement, table, replacing);
  } catch (...) {
    replaced.FreeIfNoCursorsConnected();
    replacement.FreeIfNoCursorsConnected();
    throw;
  }
  replaced.FreeIfNoCursorsConnected();
  replacement.FreeIfNoCursorsConnected();
}

// A row of Dishes as the tests compare it.
// Makes the row titled Title current, walking the cursor's order from its first row;
// false when there is none.
inline bool FindTitle(TestCursor& Cursor, const std::string& Title) {
  Cursor.InternalFirst();
  while (Cursor.GetRecordBuffer(grmNext) == grrOK)
    if (GetText(Cursor, dTitle) == Title) return true;
  return false;
}

struct Dish {
  std::string Title;
  std::string Photo;
  bool operator==(const Dish&) const = default;
};

// The rows of the cursor's table in physical order, each photo read; the order of the
// index ByTitle must hold the same titles.
inline std::vector<Dish> StoredDishes(TestCursor& Cursor) {
  std::vector<Dish> rows;
  Cursor.SetIndexName("");
  Cursor.InternalFirst();
  while (Cursor.GetRecordBuffer(grmNext) == grrOK)
    rows.push_back({GetText(Cursor, dTitle), DiskFixture::ReadPhoto(Cursor)});
  Cursor.SetIndexName("ByTitle");
  std::vector<std::string> sorted;
  for (const Dish& row : rows) sorted.push_back(row.Title);
  std::sort(sorted.begin(), sorted.end());
  EXPECT_EQ(DiskFixture::Titles(Cursor), sorted);
  Cursor.SetIndexName("");
  return rows;
}

// The rows of Dishes as the file holds them now, through f's session: read directly,
// or, when the file asks for repair, opened for repair and copied with the table's
// index into a new file, as the repair of the component layer does (a photo that a
// cut-off commit left unreadable is copied as empty).
inline std::vector<Dish> DishesAfterRepair(DiskFixture& f) {
  f.Connect(f.Session);
  if (!f.Session.RepairNeeded) return StoredDishes(f.Open(f.Session));
  TestCursor source(f.Session, "Dishes");
  source.FIsRepairing = true;
  source.Open();
  const std::string repaired = f.Dir.File("repaired.qdb");
  std::filesystem::remove(repaired);
  f.MakeDatabase(repaired)->CreateDatabase();
  std::unique_ptr<TQDBDiskDatabaseData> database = f.MakeDatabase(repaired);
  TestSession session;
  session.Connect(*database);
  std::vector<Dish> rows;
  {
    f.CreateDishes(session);
    TestCursor target(session, "Dishes");
    target.Open();
    source.InternalFirst();
    while (source.GetRecordBuffer(grmNext) == grrOK) {
      std::string photo;
      try {
        photo = DiskFixture::ReadPhoto(source);
      } catch (const EQDBException&) {
      }
      EXPECT_TRUE(DiskFixture::AddDish(target, GetText(source, dTitle), photo));
    }
    rows = StoredDishes(target);
  }
  database->DisconnectSession(session);
  return rows;
}

}  // namespace qdb::test
