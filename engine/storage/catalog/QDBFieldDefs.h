#pragma once
// TQDBFieldDefs: a table's fields in definition order (a field's number is its
// position) and their places in the two record buffer forms. Both forms open with a
// null bitmap of one bit per field; the fields follow it packed, each at its offset.

#include <cstdint>
#include <string_view>

#include "engine/storage/catalog/QDBFieldDef.h"
#include "engine/storage/catalog/QDBMetaObjectDefs.h"

namespace qdb {

class TQDBFieldDefs : public TQDBMetaObjectDefs {
public:
  TQDBFieldDefs() : TQDBMetaObjectDefs("TQDBFieldDefs") {}

  TQDBMetaObjectDef& InternalAddCreated() override;
  void LoadFromStream(plat::TStream& Stream) override;
  void SaveToStream(plat::TStream& Stream) const override;
  // Gives every field its disk and memory offset: both start after the null bitmap and
  // each field follows the one before. Raises plat::EIntOverflow for a record beyond
  // 32 bits.
  virtual void RecalcFieldOffsets();

  TQDBFieldDef& GetFieldDef(std::int32_t Index) const { return static_cast<TQDBFieldDef&>(GetDef(Index)); }
  TQDBFieldDef& AddCreated();
  TQDBFieldDef* GetFieldDefByName(std::string_view Name) const;
  // The null bitmap and every field's memory / disk size; 0 without fields.
  std::int32_t GetMemoryRecordBufferSize() const;
  std::int32_t GetDiskRecordBufferSize() const;
  // Bytes of the null bitmap: one bit per field.
  std::int32_t NullBitmapSize() const { return (Count() + 7) / 8; }
};

}  // namespace qdb
