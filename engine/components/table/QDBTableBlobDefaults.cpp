// The defaults of BLOB, text BLOB and wide text BLOB columns in a new record. The
// storage engine fills the defaults of the other columns; these live outside the
// record buffer and are written through the field's BLOB stream.
#include <cstring>

#include "engine/components/table/QDBTable.h"
#include "engine/storage/catalog/QDBFieldDef.h"
#include "engine/storage/tables/QDBCursor.h"
#include "platform/data/Field.h"

namespace qdb {

namespace {

bool HasBlobDefault(const TQDBFieldDef& Def) {
  const TQDBBaseFieldType type = Def.BaseFieldType();
  return (type == bftBlob || type == bftClob || type == bftWideClob) && !Def.DefaultValue().IsNull();
}

// The bytes the column's BLOB holds for the default: 8-bit text, or UTF-16 for a wide
// text BLOB. A failing default expression raises, so the new record fails as it does
// for a failing default of any other column.
bool DefaultBytes(const TQDBFieldDef& Def, std::string& Bytes) {
  const TQDBVariant* value = &Def.DefaultValue();
  if (Def.DefaultValueExpr() != nullptr) {
    value = Def.DefaultValueExpr()->GetValue(true);
    if (value == nullptr || value->IsNull()) return false;
  }
  if (Def.BaseFieldType() != bftWideClob) {
    Bytes = value->AsAnsiString();
    return true;
  }
  const std::u16string text = value->AsWideString();
  Bytes.resize(text.size() * sizeof(char16_t));
  std::memcpy(Bytes.data(), text.data(), Bytes.size());
  return true;
}

}  // namespace

void TQDBTable::InitBlobDefaults() {
  TQDBCursor* cursor = Handle();
  if (cursor == nullptr) return;
  for (std::int32_t i = 0; i < cursor->FFieldDefs.Count(); ++i) {
    const TQDBFieldDef& def = cursor->FFieldDefs.GetFieldDef(i);
    if (!HasBlobDefault(def)) continue;
    // Persistent fields may stand in another order than the columns, or leave some out.
    plat::TField* field = FindField(def.Name());
    std::string bytes;
    if (field == nullptr || !DefaultBytes(def, bytes)) continue;
    std::unique_ptr<plat::TStream> stream = CreateBlobStream(field, plat::TBlobStreamMode::bmWrite);
    stream->WriteBuffer(bytes.data(), static_cast<std::int32_t>(bytes.size()));
  }
}

}  // namespace qdb
