#pragma once
// The database file of the disk table tests: a cookbook file in a fresh folder with
// the component layer's doubles registered (BLOB field streams among them), sessions connected through the disk
// database, and the table Dishes (ID autoincrement, Title VARCHAR(40) indexed, Photo
// BLOB) driven through the tests' cursor.

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/foundation/values/QDBVariant.h"
#include "engine/storage/catalog/QDBIndexDefs.h"
#include "engine/storage/disk/QDBDiskPageManager.h"
#include "engine/storage/disktables/QDBDiskDatabaseData.h"
#include "engine/storage/disktables/QDBDiskTableData.h"
#include "tests/engine/storage/disk/DiskFileHelpers.h"
#include "tests/engine/storage/tables/TableFixture.h"
#include "tests/support/TempDir.h"

namespace qdb::test {

enum DishField { dID, dTitle, dPhoto };

inline void AddDishFields(TQDBFieldDefs& Fields) {
  TQDBFieldDef& id = Fields.AddCreated();
  id.SetName("ID");
  id.SetFieldDefDataType(aftAutoIncInteger, 0);
  TQDBFieldDef& title = Fields.AddCreated();
  title.SetName("Title");
  title.SetFieldDefDataType(aftString, 40);
  TQDBFieldDef& photo = Fields.AddCreated();
  photo.SetName("Photo");
  photo.SetFieldDefDataType(aftBlob, 0);
}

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
  TQDBDiskTableData& Table(TestCursor& Cursor) { return static_cast<TQDBDiskTableData&>(Cursor.Table()); }
  TQDBDiskPageManager& Pages() { return *Database->DiskPageManager(); }

  // Posts a new dish; the photo is left null when empty. False with the cursor's error
  // code when the post failed.
  bool AddDish(TestCursor& Cursor, const std::string& Title, const std::string& Photo = "") {
    Cursor.Insert([&] {
      SetText(Cursor, dTitle, Title);
      if (!Photo.empty()) WritePhoto(Cursor, Photo);
    });
    return Cursor.FErrorCode == 0;
  }
  void WritePhoto(TestCursor& Cursor, const std::string& Photo) {
    std::unique_ptr<TQDBStream> stream = Table(Cursor).InternalCreateBlobStream(Cursor, true, dPhoto, bomWrite);
    stream->Write(Photo.data(), std::int32_t(Photo.size()));
    stream->SetModified(true);  // as the dataset layer marks a written value
    Table(Cursor).WriteBLOBFieldToRecordBuffer(Cursor, dPhoto, *stream);
  }
  std::string ReadPhoto(TestCursor& Cursor) {
    std::unique_ptr<TQDBStream> stream = Table(Cursor).InternalCreateBlobStream(Cursor, false, dPhoto, bomRead);
    std::string photo(std::size_t(stream->Size()), '\0');
    stream->Read(photo.data(), std::int32_t(photo.size()));
    return photo;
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

}  // namespace qdb::test
