#pragma once
// KeyTable: fields and stored records of a table for the index tests, standing in for
// the table object as the record source of the key references (records are kept by
// identifier in a map). Record buffers are written in the memory form: the null
// bitmap, then each field at its memory offset.

#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "engine/foundation/containers/BufferBits.h"
#include "engine/storage/catalog/QDBFieldDefs.h"
#include "engine/storage/catalog/QDBIndexDef.h"
#include "engine/storage/tables/QDBRecordSource.h"

namespace qdb::test {

struct KeyColumn {
  const char* Name;
  TQDBAdvancedFieldType Type;
  std::int32_t Size;
};

// NULL, a number, ANSI text or wide text.
using TestValue = std::variant<std::monostate, std::int64_t, std::string, std::u16string>;

class KeyTable : public TQDBRecordSource {
public:
  explicit KeyTable(std::initializer_list<KeyColumn> Columns) {
    for (const KeyColumn& column : Columns) {
      TQDBFieldDef& field = FFields.AddCreated();
      field.SetName(column.Name);
      field.SetFieldDefDataType(column.Type, column.Size);
    }
    FFields.RecalcFieldOffsets();
  }

  const TQDBFieldDefs& FieldDefs() const override { return FFields; }
  bool ReadRecord(std::int32_t, TQDBPageItemID RecordID, std::uint8_t* Buffer) override {
    ++Reads;
    const auto it = Records.find({RecordID.PageNo, RecordID.ItemNo});
    if (it == Records.end()) return false;
    std::memcpy(Buffer, it->second.data(), it->second.size());
    return true;
  }

  std::vector<std::uint8_t> Record(std::initializer_list<TestValue> Values) const {
    std::vector<std::uint8_t> record(FFields.GetMemoryRecordBufferSize(), 0);
    std::int32_t fieldNo = 0;
    for (const TestValue& value : Values) Put(record.data(), fieldNo++, value);
    return record;
  }
  void Put(std::uint8_t* Record, std::int32_t FieldNo, const TestValue& Value) const {
    const TQDBFieldDef& field = FFields.GetFieldDef(FieldNo);
    std::uint8_t* at = Record + field.MemoryOffset();
    std::memset(at, 0, field.MemoryDataSize());
    SetBufferBit(Value.index() == 0, FieldNo, Record);
    if (const auto* number = std::get_if<std::int64_t>(&Value))
      std::memcpy(at, number, std::min<std::size_t>(8, field.MemoryDataSize()));
    if (const auto* text = std::get_if<std::string>(&Value))
      std::memcpy(at, text->data(), std::min<std::size_t>(text->size(), field.MemoryDataSize() - 1));
    if (const auto* wide = std::get_if<std::u16string>(&Value))
      std::memcpy(at, wide->data(), std::min<std::size_t>(wide->size() * 2, field.MemoryDataSize() - 2));
  }

  std::map<std::pair<std::int32_t, std::uint16_t>, std::vector<std::uint8_t>> Records;
  int Reads = 0;

private:
  TQDBFieldDefs FFields;
};

struct IndexKeyColumn {
  const char* FieldName;
  bool Descending = false;
  bool CaseInsensitive = false;
  std::int32_t MaxIndexedSize = 20;
};

inline std::unique_ptr<TQDBIndexDef> MakeIndexDef(const char* Name, std::initializer_list<IndexKeyColumn> Columns) {
  auto index = std::make_unique<TQDBIndexDef>();
  index->SetName(Name);
  index->SetColumnCount(std::int32_t(Columns.size()));
  std::int32_t i = 0;
  for (const IndexKeyColumn& column : Columns)
    index->GetColumn(i++) = {column.FieldName, column.Descending, column.CaseInsensitive, column.MaxIndexedSize};
  return index;
}

}  // namespace qdb::test
