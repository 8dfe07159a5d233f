/*
 * Supplies the engine with test versions of three services: one notes removed databases, one makes
 * TestCursor objects and BLOB streams, and one derives constraints from indexes.
 * RegisteredServices owns all three and registers their addresses, so it must be created before
 * the engine needs them and outlive their use. Tests can read the recorded databases and the
 * cursor count from its members.
 */
#pragma once
// Doubles of the component layer's services, registered for the life of one object.

#include <memory>
#include <string>
#include <vector>

#include "engine/foundation/memory/QDBException.h"
#include "engine/storage/catalog/QDBConstraintDefUnique.h"
#include "engine/storage/catalog/QDBConstraintDefs.h"
#include "engine/storage/catalog/QDBIndexDef.h"
#include "engine/storage/componentservices/QDBDatabaseListService.h"
#include "engine/storage/componentservices/QDBIndexConstraintService.h"
#include "engine/storage/componentservices/QDBLocalCursorFactory.h"
#include "tests/engine/storage/tables/doubles/TestCursor.h"

namespace qdb::test {

// Records the databases that left the process.
class DatabaseListRecorder : public TQDBDatabaseListService {
public:
  // The pointers serve to identify databases; storing them does not keep the objects alive.
  void RemoveDatabaseData(TQDBDatabaseData& Database) override { Removed.push_back(&Database); }
  std::vector<TQDBDatabaseData*> Removed;
};

// The cursor's BLOB stream: reads and writes go to the value, writes refused in
// bomRead.
class TestLocalBLOBStream : public TQDBBaseLocalBLOBStream {
public:
  TestLocalBLOBStream(std::unique_ptr<TQDBCompressedBLOBStream> Value, std::unique_ptr<TQDBStream> Holding,
                      TQDBBLOBOpenMode OpenMode)
      : FHolding(std::move(Holding)), FValue(std::move(Value)), FOpenMode(OpenMode) {}

  // Returns the value itself, so the bomRead test in Write and SetSize does not apply to work done
  // through this reference.
  TQDBCompressedBLOBStream& TemporaryStream() const override { return *FValue; }
  std::int32_t Read(void* Buffer, std::int32_t Count) override { return FValue->Read(Buffer, Count); }
  std::int32_t Write(const void* Buffer, std::int32_t Count) override {
    if (FOpenMode == bomRead) throw EQDBException(10115, "Cannot write to read only stream");
    return FValue->Write(Buffer, Count);
  }
  std::int64_t Seek(std::int64_t Offset, plat::TSeekOrigin Origin) override { return FValue->Seek(Offset, Origin); }
  void SetSize(std::int64_t NewSize) override {
    if (FOpenMode == bomRead) throw EQDBException(10116, "Cannot write to read only stream");
    FValue->SetSize(NewSize);
  }

private:
  std::unique_ptr<TQDBStream> FHolding;  // goes after the value that reads it
  std::unique_ptr<TQDBCompressedBLOBStream> FValue;
  TQDBBLOBOpenMode FOpenMode;
};

class TestCursorFactory : public TQDBLocalCursorFactory {
public:
  std::unique_ptr<TQDBCursor> CreateLocalCursor(TQDBBaseSession& Session, const std::string& TableName) override {
    ++Made;
    // The cast is valid only because the tests' sessions are TestSession objects; another session
    // type must not reach this factory.
    return std::make_unique<TestCursor>(static_cast<TestSession&>(Session), TableName);
  }
  std::unique_ptr<TQDBBaseLocalBLOBStream> CreateLocalBLOBStream(std::unique_ptr<TQDBCompressedBLOBStream> Value,
                                                                 std::unique_ptr<TQDBStream> Holding, TQDBCursor&,
                                                                 TQDBBLOBOpenMode OpenMode, std::int32_t) override {
    return std::make_unique<TestLocalBLOBStream>(std::move(Value), std::move(Holding), OpenMode);
  }
  // Counts cursors only; BLOB streams are not included.
  int Made = 0;
};

// The component layer's rule: a primary index implies a PRIMARY KEY named "C_PK", a
// unique one a UNIQUE constraint named "C_Unique", each followed by "$" and every
// column's field name.
class IndexConstraintRule : public TQDBIndexConstraintService {
public:
  TQDBConstraintDefUnique* AddConstraintFromIndexDef(const TQDBIndexDef& IndexDef,
                                                     TQDBConstraintDefs& ConstraintDefs) override {
    // Null tells the caller that a plain index implies no constraint. Below, Primary is tested
    // first, so an index that is both primary and unique gives one primary key and no UNIQUE
    // constraint.
    if (!IndexDef.Primary() && !IndexDef.Unique()) return nullptr;
    TQDBConstraintDefUnique& def = IndexDef.Primary() ? ConstraintDefs.AddPK() : ConstraintDefs.AddUnique();
    std::string name = IndexDef.Primary() ? "C_PK" : "C_Unique";
    for (std::int32_t c = 0; c < IndexDef.ColumnCount(); ++c) {
      const std::string field = IndexDef.GetColumn(c).FieldName.substr(0, 255);
      // For a primary index on ID and Name the name grows from C_PK to C_PK$ID and then
      // C_PK$ID$Name. Each field name is cut to 255 characters first, and the constraint column
      // gets the same cut name.
      name += "$" + field;
      def.Columns.push_back({field, 0});
    }
    def.SetName(name);
    // Ties the constraint to its index by both name and object ID. The returned pointer refers to
    // the entry inside ConstraintDefs, not to a copy.
    def.SetIndexName(IndexDef.Name());
    def.SetIndexObjectID(IndexDef.ObjectID());
    return &def;
  }
};

struct RegisteredServices {
  RegisteredServices() {
    // The members are fully built before this body runs, so the registered addresses are already
    // usable.
    RegisterDatabaseListService(&DatabaseList);
    RegisterLocalCursorFactory(&Cursors);
    RegisterIndexConstraintService(&IndexConstraints);
  }
  ~RegisteredServices() {
    // Runs before the members are destroyed, so no dead address stays registered. It sets null and
    // does not bring back an earlier registration, so two of these objects must not overlap.
    RegisterDatabaseListService(nullptr);
    RegisterLocalCursorFactory(nullptr);
    RegisterIndexConstraintService(nullptr);
  }
  // A copy would unregister the services when destroyed, while the original was still in use.
  RegisteredServices(const RegisteredServices&) = delete;
  RegisteredServices& operator=(const RegisteredServices&) = delete;

  DatabaseListRecorder DatabaseList;
  TestCursorFactory Cursors;
  IndexConstraintRule IndexConstraints;
};

}  // namespace qdb::test
