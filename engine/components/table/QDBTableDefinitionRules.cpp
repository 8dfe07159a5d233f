/*
 * Adjusts field and index definitions in place to what the storage engine expects and refuses
 * those it could not create. The functions share no state; they work on the lists passed in, and
 * their order matters. Sizes are normalized before ValidateAdvFieldDefs tests them, so a GUID
 * already has its size by then. NormalizeIndexColumnSizes comes last, because it looks up each
 * index column in the finished field lists.
 */
#include "engine/components/table/QDBTableDefinitionRules.h"

#include "engine/components/definitions/QDBDefinitionConversion.h"
#include "engine/foundation/memory/QDBException.h"
#include "engine/foundation/types/SQLFieldType.h"
#include "engine/storage/catalog/QDBIndexDef.h"
#include "engine/storage/expressions/QDBExpressionService.h"

namespace qdb {

namespace {

constexpr int kGuidSize = 38;
constexpr std::int32_t kDefaultIndexedSize = 20;
constexpr std::uint8_t kHighestCompressionMode = 9;

// Null is tested first, so a null value is left as it is and not mistaken for empty text.
bool HasEmptyText(const TQDBVariant& Value) { return !Value.IsNull() && Value.AsAnsiString().empty(); }

// A false answer sends the text on to Cast in NormalizeAdvFieldDefs, so an unreadable text still
// raises there if the column type cannot take it.
bool IsDefaultExpression(const TQDBVariant& Value) {
  try {
    return IsDefaultValueExpression(Value);
  } catch (...) {
    // A text the expression test cannot even read is taken as a literal.
    return false;
  }
}

// Unlike a default, a bound gets no exemption for expressions: the text "10" on an integer column
// becomes the number 10, and a text that does not convert raises.
void NormalizeBound(TQDBVariant& Value, TQDBBaseFieldType StorageType) {
  if (HasEmptyText(Value))
    Value.Clear(StorageType);
  else if (!Value.IsNull())
    Value.Cast(StorageType);
}

bool TakesSize(TQDBBaseFieldType StorageType) {
  return IsStringBaseFieldType(StorageType) || StorageType == bftBytes || StorageType == bftVarBytes;
}

}  // namespace

void NormalizeFieldDefs(plat::TFieldDefs& FieldDefs) {
  for (int i = 0; i < FieldDefs.Count(); ++i)
    if (FieldDefs[i].DataType() == plat::ftGuid) FieldDefs[i].SetSize(kGuidSize);
}

void NormalizeAdvFieldDefs(TQDBAdvFieldDefs& AdvFieldDefs) {
  for (std::int32_t i = 0; i < AdvFieldDefs.Count(); ++i) {
    TQDBAdvFieldDef& def = AdvFieldDefs.GetFieldDef(i);
    const TQDBBaseFieldType storageType = AdvancedToBaseFieldType(def.DataType);
    TQDBVariant& defaultValue = def.DefaultValue();
    if (HasEmptyText(defaultValue))
      defaultValue.Clear(storageType);
    else if (!defaultValue.IsNull() && !IsDefaultExpression(defaultValue) && !IsBlobBaseFieldType(storageType))
      defaultValue.Cast(storageType);
    NormalizeBound(def.MinValue(), storageType);
    NormalizeBound(def.MaxValue(), storageType);
    if (def.Size != 0 && !TakesSize(storageType)) def.Size = 0;
    // Must follow the line above, which could otherwise set a GUID's size back to 0.
    if (def.DataType == aftGuid) def.Size = kGuidSize;
  }
}

void ValidateAdvFieldDefs(const TQDBAdvFieldDefs& AdvFieldDefs, const std::string& TableName) {
  for (std::int32_t i = 0; i < AdvFieldDefs.Count(); ++i) {
    const TQDBAdvFieldDef& def = AdvFieldDefs.GetFieldDef(i);
    // The number reported is the zero-based position in the list: a nameless first definition
    // gives FieldNo=0.
    if (def.Name.empty()) throw EQDBException(30499, "Missing field name. FieldNo=%d, table '%s'", {i, TableName});
    const bool sized = IsStringAdvancedFieldType(def.DataType) || def.DataType == aftBytes ||
                       def.DataType == aftVarBytes;
    if (sized && def.Size <= 0)
      throw EQDBException(30453, "Cannot create table '%s' with field: %s %s(%d)",
                          {TableName, def.Name, GetBaseFieldTypeName(AdvancedToBaseFieldType(def.DataType)),
                           def.Size});
    // The mode matters only once an algorithm is chosen: mode 0 passes with caNone, but 0 or 10
    // with any other algorithm is refused.
    if (IsBlobAdvancedFieldType(def.DataType) && def.BLOBCompressionAlgorithm != caNone &&
        (def.BLOBCompressionMode == 0 || def.BLOBCompressionMode > kHighestCompressionMode))
      throw EQDBException(20257,
                          "Invalid BlobCompressionMode (must be in 1..9 range) for blob field '%s'. Cannot "
                          "create table '%s'",
                          {def.Name, TableName});
  }
}

void NormalizeIndexColumnSizes(TQDBAdvIndexDefs& AdvIndexDefs, const TQDBAdvFieldDefs& AdvFieldDefs,
                               const plat::TFieldDefs& FieldDefs) {
  for (std::int32_t i = 0; i < AdvIndexDefs.Count(); ++i) {
    TQDBAdvIndexDef& advDef = AdvIndexDefs.GetIndexDef(i);
    TQDBIndexDef catalogDef;
    // The indexed widths are reached per column through the catalogue form, so each definition is
    // converted, corrected there and converted back only if a width changed.
    AdvIndexDefToCatalog(advDef, catalogDef, FieldDefs);
    bool changed = false;
    for (std::int32_t c = 0; c < catalogDef.ColumnCount(); ++c) {
      TQDBIndexColumn& column = catalogDef.GetColumn(c);
      const TQDBAdvFieldDef* field = AdvFieldDefs.Find(column.FieldName);
      // A string column of width 5 keeps 5 and one of width 0 gets 20; an integer column of width
      // 5 gets 20 as well.
      const bool keeps = column.MaxIndexedSize > 0 && (field == nullptr || IsSizedAdvancedFieldType(field->DataType));
      if (keeps || column.MaxIndexedSize == kDefaultIndexedSize) continue;
      column.MaxIndexedSize = kDefaultIndexedSize;
      changed = true;
    }
    if (changed) CatalogIndexDefToAdv(catalogDef, advDef);
  }
}

}  // namespace qdb
