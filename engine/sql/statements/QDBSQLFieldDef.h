#pragma once
// Column definitions and index clauses as the definition statements read them. A
// value the statement did not give stays empty and is never copied to the table's
// definition.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "engine/components/definitions/QDBAdvFieldDef.h"
#include "engine/foundation/types/QDBFieldTypes.h"
#include "engine/foundation/values/QDBVariant.h"

namespace qdb {

struct TSQLFieldDef {
  std::string FieldName;
  // IF NOT EXISTS before the name (ALTER TABLE ADD).
  bool CreateIfNotExists = false;
  std::optional<TQDBAdvancedFieldType> FieldType;
  std::optional<std::int32_t> Length;
  std::optional<bool> Required;
  std::optional<std::int64_t> AutoincIncrement;
  std::optional<std::int64_t> AutoincLastValue;
  std::optional<std::int64_t> AutoincMinValue;
  std::optional<std::int64_t> AutoincMaxValue;
  std::optional<bool> AutoincCycled;
  std::optional<std::int32_t> BlobBlockSize;
  std::optional<TCompressionAlgorithm> BlobCompressionAlgorithm;
  std::optional<std::uint8_t> BlobCompressionMode;
  bool newDefaultValue = false;
  TQDBVariant DefaultValue;
  bool newMinValue = false;
  TQDBVariant MinValue;
  bool newMaxValue = false;
  TQDBVariant MaxValue;
};

using TSQLFieldDefs = std::vector<TSQLFieldDef>;

// An index as a definition statement names it. Named apart from the storage layer's
// TQDBIndex, which is another class of the same namespace.
struct TQDBSQLIndexField {
  std::string FieldName;
  bool desc = false;
  bool nocase = false;
};

struct TQDBSQLIndex {
  // Empty when the statement named none.
  std::string IndexName;
  bool Unique = false;
  bool Primary = false;
  std::vector<TQDBSQLIndexField> IndexFields;
};

// The given values of Source into Dest; the name always.
void CopySQLFieldDef(const TSQLFieldDef& Source, TQDBAdvFieldDef& Dest);

}  // namespace qdb
