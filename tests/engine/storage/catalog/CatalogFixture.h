/*
 * Builds three definition lists in memory and moves them to and from one byte stream, giving tests
 * known values to look up, copy and store. The lists refer to one another by name and object ID,
 * so a changed ID must be changed wherever it is repeated. Saving writes fields, indexes and
 * constraints back to back with no marks of its own between them, so loading has to read them in
 * that same order.
 */
#pragma once
// A small schema for the catalogue tests: three fields (a CHAR(20) with a default, an
// autoincrement INTEGER, a compressed BLOB), an index list of one stored and one
// temporary index, and one constraint of each of the four kinds.

#include <string>

#include "engine/storage/catalog/QDBConstraintDefs.h"
#include "engine/storage/catalog/QDBFieldDefs.h"
#include "engine/storage/catalog/QDBIndexDefs.h"
#include "tests/support/StringStream.h"

namespace qdb::test {

// Tests reach these definitions by position, such as Title at 0 and Photo at 2, so new ones belong
// at the end.
struct TCatalogFixture {
  TQDBFieldDefs Fields;
  TQDBIndexDefs Indexes;
  TQDBConstraintDefs Constraints;

  TCatalogFixture() {
    TQDBFieldDef& title = Fields.AddCreated();
    title.SetName("Title");
    title.SetObjectID(11);
    title.SetFieldDefDataType(aftChar, 20);
    title.DefaultValue().Clear(bftChar);
    title.DefaultValue().SetAsAnsiString("Soup");

    TQDBFieldDef& id = Fields.AddCreated();
    id.SetName("ID");
    id.SetObjectID(12);
    id.SetFieldDefDataType(aftAutoIncInteger, 0);
    id.SetAutoincMinValue(1);
    id.SetAutoincMaxValue(1000);

    TQDBFieldDef& photo = Fields.AddCreated();
    photo.SetName("Photo");
    photo.SetObjectID(13);
    photo.SetFieldDefDataType(aftBlob, 0);
    photo.SetBLOBCompressionAlgorithm(acaZLIB);
    photo.SetBLOBCompressionMode(6);

    TQDBIndexDef& primary = Indexes.AddCreated();
    primary.SetName("idxID");
    primary.SetObjectID(20);
    primary.SetUnique(true);
    primary.SetPrimary(true);
    primary.SetRootPageNo(7);
    // The count comes first because GetColumn needs the column to exist. The two columns differ in
    // each member, so a mixed-up copy shows.
    primary.SetColumnCount(2);
    primary.GetColumn(0) = {"ID", false, false, 4};
    primary.GetColumn(1) = {"Title", true, true, 20};

    TQDBIndexDef& temporary = Indexes.AddCreated();
    temporary.SetName("tmp");
    temporary.SetTemporary(true);
    temporary.SetSessionID(3);
    temporary.SetColumnCount(1);
    temporary.GetColumn(0).FieldName = "Title";

    TQDBConstraintDefNotNull& notNull = Constraints.AddNotNull();
    notNull.SetName("C_NN");
    notNull.SetObjectID(30);
    notNull.SetTableSchemaName("S");
    notNull.SetTableObjectID(5);
    notNull.SetNames("Title", "Recipes", "S");
    notNull.SetColumnObjectID(11);

    TQDBConstraintDefCheck& check = Constraints.AddCheck();
    check.SetName("C_CK");
    check.SetObjectID(31);
    check.SetNames("ID", "Recipes", "");
    check.SetTableObjectID(5);
    check.MinValue().Clear(bftSignedInt32);
    check.MinValue().SetAsInteger(1);
    check.MaxValue().Clear(bftSignedInt32);
    check.MaxValue().SetAsInteger(4);

    TQDBConstraintDefPrimary& pk = Constraints.AddPK();
    pk.SetName("C_PK$ID");
    pk.SetObjectID(32);
    pk.SetTableName("Recipes");
    pk.SetTableObjectID(5);
    pk.SetIndexName("idxID");
    pk.SetIndexObjectID(20);
    // 12 is the object ID of the field ID above, as 20 is that of idxID.
    pk.Columns = {{"ID", 12}};

    TQDBConstraintDefUnique& unique = Constraints.AddUnique();
    unique.SetName("C_Unique$Title");
    unique.SetObjectID(33);
    unique.SetTableName("Recipes");
    // No index in this fixture bears this name, and no index object ID is set for it.
    unique.SetIndexName("idxTitle");
    unique.Columns = {{"Title", 11}};
  }

  std::string Save() const {
    StringStream stream;
    Fields.SaveToStream(stream);
    Indexes.SaveToStream(stream);
    Constraints.SaveToStream(stream);
    return stream.Data;
  }
};

// Loads the three lists of a stored schema in their order.
inline void LoadCatalog(plat::TStream& Stream, TQDBFieldDefs& Fields, TQDBIndexDefs& Indexes,
                        TQDBConstraintDefs& Constraints) {
  Fields.LoadFromStream(Stream);
  Indexes.LoadFromStream(Stream);
  Constraints.LoadFromStream(Stream);
}

}  // namespace qdb::test
