#pragma once
// TQDBAdvFieldDefs: a table's columns as the engine declares them, in order; each
// definition is owned by the list.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/components/definitions/QDBAdvFieldDef.h"

namespace qdb {

class TQDBAdvFieldDefs {
public:
  std::int32_t Count() const { return static_cast<std::int32_t>(FDefsList.size()); }
  TQDBAdvFieldDef& GetFieldDef(std::int32_t Index) const { return *FDefsList.at(static_cast<size_t>(Index)); }

  // Copies of Source's definitions replace these.
  void Assign(const TQDBAdvFieldDefs& Source);
  // A new definition with every default, appended.
  TQDBAdvFieldDef& AddFieldDef();
  TQDBAdvFieldDef& Add(std::string_view Name, TQDBAdvancedFieldType DataType, std::int32_t Size, bool Required,
                       TCompressionAlgorithm BLOBCompressionAlgorithm = caNone, std::uint8_t BLOBCompressionMode = 0);
  // The first definition of that name by the locale's case-insensitive comparison;
  // none raises 30349 "Field '%s' not found".
  void DeleteFieldDef(std::string_view FieldName);
  // The first definition whose name equals Name with ASCII letters upper-cased, or nullptr.
  TQDBAdvFieldDef* Find(std::string_view Name) const;
  void Clear() { FDefsList.clear(); }

private:
  std::vector<std::unique_ptr<TQDBAdvFieldDef>> FDefsList;
};

}  // namespace qdb
