// Renaming and replacing a table, renaming a field, and copying a field's value into another cursor.
#include <cstring>

#include "engine/components/cursor/QDBLocalCursor.h"
#include "engine/components/sessioncomponents/AsciiNames.h"
#include "engine/foundation/formats/QDBGUIDName.h"
#include "engine/foundation/memory/QDBException.h"
#include "engine/foundation/memory/QDBOwnErrorCodes.h"
#include "engine/foundation/values/CopyTFieldValue.h"
#include "engine/storage/disktables/QDBDiskTableData.h"
#include "engine/storage/tables/QDBDatabaseData.h"
#include "engine/storage/tables/QDBNullBits.h"
#include "engine/storage/tables/QDBPartialTemporaryBLOBDescriptor.h"
#include "engine/storage/tables/QDBTableData.h"

namespace qdb {

namespace {

// The catalogue keeps names of up to 255 characters; a GUID in its text form has 38.
constexpr std::size_t kMaxTableNameLength = 255;
constexpr std::size_t kGuidTextLength = 38;

// How much of a table's name a side name made with Prefix keeps.
std::size_t SideNameRoom(const std::string& Prefix) { return kMaxTableNameLength - kGuidTextLength - Prefix.size() - 1; }

// Whether Text is a GUID as MakeGUIDName writes it: {8-4-4-4-12} hexadecimal digits.
bool IsGUIDText(const std::string& Text) {
  static constexpr char kShape[] = "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}";
  // The length is tested first because the loop uses the same index for Text and for kShape.
  if (Text.size() != kGuidTextLength) return false;
  for (std::size_t i = 0; i < Text.size(); ++i) {
    const char c = Text[i];
    const bool hex = (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
    // At an X of the shape a hexadecimal digit of either case is needed; elsewhere the character
    // has to be the brace or hyphen of the shape itself.
    if (kShape[i] == 'X' ? !hex : c != kShape[i]) return false;
  }
  return true;
}

// Gives the cursor's table the name Name again after a later step failed; a failure
// here leaves the table under its side name, and the first error is the one reported.
void UndoRename(TQDBLocalCursor& Cursor, const std::string& Name) {
  try {
    Cursor.RenameTable(Name);
  } catch (...) {
  }
}

// Tables kept in memory are replaced in steps, each undone when a later one fails: the
// old table steps aside, the new one takes its name, and only then is the old one
// dropped.
void ReplaceInSteps(TQDBLocalCursor& Table, TQDBLocalCursor& Replacement) {
  // Both names are copied now, because RenameTable overwrites FTableName and the undo steps need
  // the old values.
  const std::string target = Table.FTableName;
  const std::string source = Replacement.FTableName;
  Table.RenameTable(TQDBLocalCursor::SideTableName("OLD_", target));
  try {
    Replacement.RenameTable(target);
  } catch (...) {
    // Only the first step has taken effect here, so only Table gets its name back.
    UndoRename(Table, target);
    throw;
  }
  try {
    Table.DeleteTable();
  } catch (...) {
    // The replacement has to give up the target name first: RenameTable refuses a name that
    // another table still has, so the reverse order would leave the old table under its side name.
    UndoRename(Replacement, source);
    UndoRename(Table, target);
    throw;
  }
  // Table carried the side name up to its deletion. From here it names the table that took its
  // place, so both cursors end with the target name.
  Table.FTableName = target;
}

// Valid numbers run from 0 to Count() - 1; with no fields at all, every number is refused.
void CheckFieldNumber(std::int32_t FieldNo, const TQDBFieldDefs& Defs, std::int32_t ErrorCode) {
  if (FieldNo < 0 || FieldNo >= Defs.Count())
    throw EQDBException(ErrorCode, "Invalid field number - FieldNo = %d, FieldCount = %d", {FieldNo, Defs.Count()});
}

}  // namespace

// The database lock is held from the checks to the rename, so that a name found free is still free
// when it is taken. The cursor closes its table first and does not open it again here.
void TQDBLocalCursor::RenameTable(const std::string& NewTableName) {
  TQDBDatabaseData& database = RefreshDatabaseData();
  TQDBDatabaseLock lock(database);
  CloseTable();
  if (!database.TableExists(FTableName)) throw EQDBException(20134, "Table '%s' not found", {FTableName});
  // A new name that SameAsciiName takes as equal to the old one skips the existence test, since
  // the table it would find is this one. An exactly equal name is refused by the next test.
  if (!SameAsciiName(NewTableName, FTableName) && database.TableExists(NewTableName))
    throw EQDBException(30451, "Table %s already exists", {NewTableName});
  if (NewTableName == FTableName) throw EQDBException(30452, "Cannot rename table '%s' into itself", {FTableName});
  TQDBTableData& table = ExistingTableData(database, 20134, 10151);
  try {
    table.RenameTable(NewTableName, this);
  } catch (...) {
    ReleaseIfUnused(table);
    throw;
  }
  ReleaseIfUnused(table);
  // The cursor takes the new name only after the rename succeeded; after an error it still names
  // the table as it was, which the undo steps of ReplaceInSteps rely on.
  FTableName = NewTableName;
}

// Puts Replacement in the place of Table. Tables of a database file are exchanged by one ReplaceBy
// call, others by ReplaceInSteps; either way both cursors end up with Table's name. Both must
// belong to Database, or the call is refused before anything is locked or closed.
void TQDBLocalCursor::ReplaceTable(TQDBDatabaseData& Database, TQDBLocalCursor& Table, TQDBLocalCursor& Replacement) {
  if (&Table.RefreshDatabaseData() != &Database || &Replacement.RefreshDatabaseData() != &Database)
    throw EQDBException(20151, "Pointer is nil");
  // The renames in ReplaceInSteps take this same lock again on the same thread, so it has to
  // remain one that can be taken repeatedly.
  TQDBDatabaseLock lock(Database);
  Replacement.CloseTable();
  if (!Database.TableExists(Replacement.FTableName))
    throw EQDBException(20134, "Table '%s' not found", {Replacement.FTableName});
  TQDBTableData& replaced = Table.ExistingTableData(Database, 20132, 10027);
  if (!replaced.IsDatabaseFileTable()) return ReplaceInSteps(Table, Replacement);
  auto& diskReplaced = static_cast<TQDBDiskTableData&>(replaced);
  // The two nested blocks match the two table objects: the outer one lets go of the replaced table
  // even when the replacing one cannot be obtained, the inner one lets go of the replacing table
  // once it exists.
  try {
    auto& diskReplacing = static_cast<TQDBDiskTableData&>(Replacement.ExistingTableData(Database, 20134, 10151));
    try {
      // The fields' object IDs are read while the table is still the old one.
      Table.ForgetLastAutoincValues(diskReplaced);
      diskReplaced.ReplaceBy(diskReplacing, Table, Replacement);
    } catch (...) {
      diskReplacing.FreeIfNoCursorsConnected();
      throw;
    }
    diskReplacing.FreeIfNoCursorsConnected();
  } catch (...) {
    diskReplaced.FreeIfNoCursorsConnected();
    throw;
  }
  diskReplaced.FreeIfNoCursorsConnected();
  Replacement.FTableName = Table.FTableName;
}

// The name is cut so that the result fits the catalogue. With the prefix "OLD_" the room is 255 -
// 38 - 4 - 1 = 212, so a name of 250 characters keeps its first 212 and the side name has 4 + 212
// + 1 + 38 = 255.
std::string TQDBLocalCursor::SideTableName(const std::string& Prefix, const std::string& Name) {
  return MakeGUIDName(Prefix + Name.substr(0, SideNameRoom(Prefix)) + "_");
}

// Takes a side name apart from both ends, so underscores within the stem do no harm. "OLD_Orders_"
// plus a GUID has 49 characters: guidAt is 11, the underscore is at 10, and the stem is the 6
// characters from 4 on, "Orders". Stem is written before the last test, so it counts only when the
// result is true.
bool TQDBLocalCursor::IsSideTableName(const std::string& SideName, const std::string& Prefix, std::string& Stem) {
  const std::size_t fixed = Prefix.size() + 1 + kGuidTextLength;
  // Refusing a length equal to the fixed parts rules out an empty stem, and keeps the positions
  // computed below inside the string.
  if (SideName.size() <= fixed || !SameAsciiName(SideName.substr(0, Prefix.size()), Prefix)) return false;
  const std::size_t guidAt = SideName.size() - kGuidTextLength;
  if (SideName[guidAt - 1] != '_' || !IsGUIDText(SideName.substr(guidAt))) return false;
  Stem = SideName.substr(Prefix.size(), guidAt - 1 - Prefix.size());
  // SideTableName never keeps more than this room, so a longer stem was not made by it with this
  // prefix.
  return Stem.size() <= SideNameRoom(Prefix);
}

bool TQDBLocalCursor::IsSideTableStemOf(const std::string& Stem, const std::string& Prefix, const std::string& Name) {
  // A stem that fills the room may be a cut name and is compared with the start of Name only; two
  // long names that agree in that part therefore both match. A shorter stem was kept whole, so
  // "Ord" does not match "Orders".
  if (Stem.size() == SideNameRoom(Prefix) && Name.size() > Stem.size())
    return SameAsciiName(Name.substr(0, Stem.size()), Stem);
  return SameAsciiName(Name, Stem);
}

// Unlike RenameTable, this does not close the cursor's table. The table data are fetched before
// the lock because the lock is taken on their database.
void TQDBLocalCursor::RenameField(const std::string& FieldName, const std::string& NewFieldName) {
  TQDBTableData& table = OpenTableData(10152);
  TQDBDatabaseLock lock(table.DatabaseData());
  table.RenameField(FieldName, NewFieldName);
}

// SrcFieldNo counts among all fields with DirectAccess and among the visible ones without it;
// DestFieldNo always counts among the visible ones. The value goes into the destination's current
// record buffer as a null, as raw bytes, as a BLOB, or through a variant when types or sizes
// differ.
void TQDBLocalCursor::CopyFieldValue(std::int32_t SrcFieldNo, bool DirectAccess, std::int32_t DestFieldNo,
                                     TQDBCursor& DestCursor) {
  CheckFieldNumber(SrcFieldNo, DirectAccess ? FFieldDefs : FVisibleFieldDefs, 10501);
  CheckFieldNumber(DestFieldNo, DestCursor.FVisibleFieldDefs, 10502);
  // From here source and dest are positions in FFieldDefs, which the null flags and the memory
  // offsets go by.
  const std::int32_t source = DirectAccess ? SrcFieldNo : FVisibleFieldDefs.GetFieldDef(SrcFieldNo).FieldNoReference();
  const std::int32_t dest = DestCursor.FVisibleFieldDefs.GetFieldDef(DestFieldNo).FieldNoReference();
  const TQDBFieldDef& sourceDef = FFieldDefs.GetFieldDef(source);
  const TQDBFieldDef& destDef = DestCursor.FFieldDefs.GetFieldDef(dest);
  const bool sourceIsBLOB = IsBlobBaseFieldType(sourceDef.BaseFieldType());
  // A BLOB's record bytes are a reference to its stored data: written into a plain
  // field, or a plain value written over them, they would damage the record.
  if (sourceIsBLOB != IsBlobBaseFieldType(destDef.BaseFieldType()))
    throw EQDBException(OwnErrorCode::BlobCopyRefused,
                        "Cannot copy field '%s' into field '%s': only a BLOB field takes a BLOB value",
                        {sourceDef.Name(), destDef.Name()});
  std::uint8_t* destBuffer = DestCursor.FCurrentRecordBuffer;
  // Null is settled first, so that neither the record bytes nor a stored BLOB are read for a field
  // without a value.
  if (IsFieldNull(FCurrentRecordBuffer, source)) {
    SetFieldNull(destBuffer, dest, true);
  } else if (!sourceIsBLOB && sourceDef.BaseFieldType() == destDef.BaseFieldType() &&
             sourceDef.MemoryDataSize() == destDef.MemoryDataSize()) {
    SetFieldNull(destBuffer, dest, false);
    std::memcpy(destBuffer + destDef.MemoryOffset(), FCurrentRecordBuffer + sourceDef.MemoryOffset(),
                static_cast<std::size_t>(sourceDef.MemoryDataSize()));
  } else if (sourceIsBLOB) {
    CopyBLOBData(source, DestCursor, dest);
  } else {
    // Both calls get the numbers as the caller gave them, not source and dest, since the access
    // flag beside each says how it is counted.
    TQDBVariant value;
    GetFieldValue(value, SrcFieldNo, DirectAccess);
    DestCursor.SetFieldValue(value, DestFieldNo, false, destBuffer);
  }
}

// Lends the stored bytes of a BLOB field to use and frees them however use ends. They are gone
// when this returns, so the result must not point into them.
template <class Use>
auto TQDBLocalCursor::WithStoredBLOB(std::int32_t FieldNo, Use use) {
  TQDBTableData& source = OpenTableData(10504);
  TQDBPartialTemporaryBLOBDescriptor descriptor{};
  std::uint8_t* data = nullptr;
  // This stands before the try block: when fetching fails, nothing is handed to
  // FreeDirectBlobData.
  source.GetDirectBlobData(*this, FieldNo, FCurrentRecordBuffer, descriptor, data);
  try {
    // The result is held in a variable until the data are freed, so use has to return a value;
    // that is why CopyBLOBData's lambda returns true.
    auto result = use(descriptor, data);
    source.FreeDirectBlobData(*this, FieldNo, FCurrentRecordBuffer, descriptor, data);
    return result;
  } catch (...) {
    source.FreeDirectBlobData(*this, FieldNo, FCurrentRecordBuffer, descriptor, data);
    throw;
  }
}

void TQDBLocalCursor::CopyBLOBData(std::int32_t SrcFieldNo, TQDBCursor& DestCursor, std::int32_t DestFieldNo) {
  // The result is not used: the call is made for its check, so that an error about the source
  // comes before one about the destination.
  OpenTableData(10504);
  // A cursor of another class gives a null pointer here and is refused with the same error as a
  // local cursor without table data.
  const auto* destCursor = dynamic_cast<const TQDBLocalCursor*>(&DestCursor);
  TQDBTableData* dest = destCursor != nullptr ? destCursor->FTableData : nullptr;
  if (dest == nullptr) throw EQDBException(OwnErrorCode::CopyTargetWithoutTable, "Nil pointer occured");
  WithStoredBLOB(SrcFieldNo, [&](TQDBPartialTemporaryBLOBDescriptor& Descriptor, std::uint8_t*& Data) {
    dest->SetDirectBlobData(DestCursor, DestFieldNo, DestCursor.FCurrentRecordBuffer, Descriptor, Data);
    return true;
  });
}

// FieldNo is a position in FFieldDefs, not among the visible fields; CopyStoredBLOB converts its
// numbers before asking.
bool TQDBLocalCursor::IsPlainOwnBLOB(std::int32_t FieldNo) const {
  const TQDBDiskTableData* disk = DiskTable();
  const TQDBFieldDef& field = FFieldDefs.GetFieldDef(FieldNo);
  return disk != nullptr && !disk->DatabaseData().MultiUser() && IsBlobBaseFieldType(field.BaseFieldType()) &&
         field.BLOBCompressionAlgorithm() == acaNone;
}

// Copies the stored bytes of a BLOB as they are, when both fields pass IsPlainOwnBLOB. Unsuitable
// fields, numbers out of range and engine errors all come back as false instead of being raised,
// so the caller has to test the result; exceptions of other kinds pass through.
bool TQDBLocalCursor::CopyStoredBLOB(std::int32_t SrcFieldNo, std::int32_t DestFieldNo, TQDBCursor& DestCursor) {
  auto* dest = dynamic_cast<TQDBLocalCursor*>(&DestCursor);
  if (dest == nullptr || SrcFieldNo < 0 || SrcFieldNo >= FVisibleFieldDefs.Count() || DestFieldNo < 0 ||
      DestFieldNo >= dest->FVisibleFieldDefs.Count())
    return false;
  const std::int32_t source = FVisibleFieldDefs.GetFieldDef(SrcFieldNo).FieldNoReference();
  const std::int32_t target = dest->FVisibleFieldDefs.GetFieldDef(DestFieldNo).FieldNoReference();
  if (!IsPlainOwnBLOB(source) || !dest->IsPlainOwnBLOB(target)) return false;
  try {
    return WithStoredBLOB(source, [&](TQDBPartialTemporaryBLOBDescriptor& Descriptor, std::uint8_t*& Data) {
      const std::int64_t size = Descriptor.UncompressedSize;
      // Equal sizes show that the bytes are stored uncompressed: 1000 bytes kept as 400 are
      // refused here. Empty values and values that start with a picture header are refused too.
      if (Data == nullptr || size <= 0 || Descriptor.CompressedSize != size || StartsWithPictureHeader(Data, size))
        return false;
      // An uncompressed value is written in no blocks.
      Descriptor.NumBlocks = 0;
      dest->FTableData->SetDirectBlobData(*dest, target, dest->FCurrentRecordBuffer, Descriptor, Data);
      return true;
    });
  } catch (const EQDBException&) {
    return false;
  }
}

}  // namespace qdb
