/*
 * Loads, saves and lays out a table's field definitions. The base list handles the count, and the
 * code here handles the definitions after it. Adding or loading fields does not call
 * RecalcFieldOffsets, so it has to be run once the list is final; the size getters add up the
 * fields afresh and need no offsets.
 */
#include "engine/storage/catalog/QDBFieldDefs.h"

#include "platform/rtl/Exception.h"

namespace qdb {
namespace {

std::int32_t CheckedSum(std::int32_t a, std::int32_t b) {
  std::int32_t sum = 0;
  if (__builtin_add_overflow(a, b, &sum)) throw plat::EIntOverflow();
  return sum;
}

}  // namespace

TQDBMetaObjectDef& TQDBFieldDefs::InternalAddCreated() { return AddCreated(); }

TQDBFieldDef& TQDBFieldDefs::AddCreated() {
  return AddDefinition<TQDBFieldDef>();
}

void TQDBFieldDefs::LoadFromStream(plat::TStream& Stream) {
  TQDBMetaObjectDefs::LoadFromStream(Stream);
  LoadDefinitions<TQDBFieldDef>(Stream);
}

void TQDBFieldDefs::SaveToStream(plat::TStream& Stream) const {
  TQDBMetaObjectDefs::SaveToStream(Stream);
  for (const auto& def : FDefsList) def->SaveToStream(Stream);
}

// The bitmap comes first, so a ninth field widens it from 1 byte to 2 and shifts the other fields.
// With nine fields, the first taking 4 disk and 8 memory bytes, the first sits at 2 in both forms
// and the second at 6 and 10.
void TQDBFieldDefs::RecalcFieldOffsets() {
  std::int32_t disk = NullBitmapSize();
  std::int32_t memory = disk;
  for (std::int32_t i = 0; i < Count(); ++i) {
    TQDBFieldDef& def = GetFieldDef(i);
    def.SetDiskOffset(disk);
    def.SetMemoryOffset(memory);
    disk = CheckedSum(disk, def.DiskDataSize());
    memory = CheckedSum(memory, def.MemoryDataSize());
  }
}

TQDBFieldDef* TQDBFieldDefs::GetFieldDefByName(std::string_view Name) const {
  return static_cast<TQDBFieldDef*>(GetDefByName(Name));
}

std::int32_t TQDBFieldDefs::GetMemoryRecordBufferSize() const {
  std::int32_t size = NullBitmapSize();
  for (std::int32_t i = 0; i < Count(); ++i) size = CheckedSum(size, GetFieldDef(i).MemoryDataSize());
  return size;
}

std::int32_t TQDBFieldDefs::GetDiskRecordBufferSize() const {
  std::int32_t size = NullBitmapSize();
  for (std::int32_t i = 0; i < Count(); ++i) size = CheckedSum(size, GetFieldDef(i).DiskDataSize());
  return size;
}

}  // namespace qdb
