/*
 * Keeps a table's column definitions in an ordered list that owns them. Add and Assign both go
 * through AddFieldDef, which appends a default definition and returns a reference to fill in. Each
 * definition has its own allocation, so such references, and the pointers Find returns, survive
 * further growth of the list but end when their entry is deleted or the list is cleared.
 */
#include "engine/components/definitions/QDBAdvFieldDefs.h"

#include "engine/components/definitions/DefinitionNames.h"
#include "engine/components/sessioncomponents/AsciiNames.h"
#include "engine/foundation/memory/QDBException.h"

namespace qdb {

void TQDBAdvFieldDefs::Assign(const TQDBAdvFieldDefs& Source) {
  // Without this test, assigning a list to itself would clear it before the copying starts and
  // leave it empty.
  if (&Source == this) return;
  Clear();
  for (const auto& def : Source.FDefsList) AddFieldDef().Assign(*def);
}

TQDBAdvFieldDef& TQDBAdvFieldDefs::AddFieldDef() { return *FDefsList.emplace_back(std::make_unique<TQDBAdvFieldDef>()); }

TQDBAdvFieldDef& TQDBAdvFieldDefs::Add(std::string_view Name, TQDBAdvancedFieldType DataType, std::int32_t Size,
                                       bool Required, TCompressionAlgorithm BLOBCompressionAlgorithm,
                                       std::uint8_t BLOBCompressionMode) {
  TQDBAdvFieldDef& def = AddFieldDef();
  def.Name = Name;
  def.DataType = DataType;
  def.Size = Size;
  def.Required = Required;
  def.BLOBCompressionAlgorithm = BLOBCompressionAlgorithm;
  def.BLOBCompressionMode = BLOBCompressionMode;
  return def;
}

void TQDBAdvFieldDefs::DeleteFieldDef(std::string_view FieldName) {
  for (auto it = FDefsList.begin(); it != FDefsList.end(); ++it) {
    if (SameNameInLocale((*it)->Name, FieldName)) {
      FDefsList.erase(it);
      return;
    }
  }
  throw EQDBException(30349, "Field '%s' not found", {FieldName});
}

TQDBAdvFieldDef* TQDBAdvFieldDefs::Find(std::string_view Name) const {
  for (const auto& def : FDefsList)
    if (SameAsciiName(def->Name, Name)) return def.get();
  return nullptr;
}

}  // namespace qdb
