#pragma once
// TQDBAdvFieldDef: a column as the engine declares it: declared type and size, NOT
// NULL, default and CHECK bounds, autoincrement settings and BLOB compression. The
// three values are owned holders changed in place.

#include <cstdint>
#include <limits>
#include <string>

#include "engine/foundation/types/QDBFieldTypes.h"
#include "engine/foundation/values/QDBVariant.h"

namespace qdb {

// The BLOB compression a column asks for; ordinals match TQDBCompressionAlgorithm's.
enum TCompressionAlgorithm : std::uint8_t { caNone, caZLIB, caBZIP, caPPM };

class TQDBAdvFieldDef {
public:
  static constexpr std::int32_t kDefaultBLOBBlockSize = 102400;

  TQDBAdvFieldDef() = default;
  TQDBAdvFieldDef(const TQDBAdvFieldDef&) = delete;
  TQDBAdvFieldDef& operator=(const TQDBAdvFieldDef&) = delete;

  // Every setting; the three values as copies.
  void Assign(const TQDBAdvFieldDef& Source);

  std::string Name;
  std::int32_t ObjectID = -1;
  TQDBAdvancedFieldType DataType = aftUnknown;
  bool Required = false;
  std::int32_t Size = 0;
  std::int64_t AutoincIncrement = 1;
  std::int64_t AutoincInitialValue = 0;
  std::int64_t AutoincMinValue = 0;
  std::int64_t AutoincMaxValue = std::numeric_limits<std::int64_t>::max();
  bool AutoincCycled = false;
  TCompressionAlgorithm BLOBCompressionAlgorithm = caNone;
  std::uint8_t BLOBCompressionMode = 0;
  std::int32_t BLOBBlockSize = kDefaultBLOBBlockSize;

  TQDBVariant& DefaultValue() { return FDefaultValue; }
  const TQDBVariant& DefaultValue() const { return FDefaultValue; }
  TQDBVariant& MinValue() { return FMinValue; }
  const TQDBVariant& MinValue() const { return FMinValue; }
  TQDBVariant& MaxValue() { return FMaxValue; }
  const TQDBVariant& MaxValue() const { return FMaxValue; }

private:
  TQDBVariant FDefaultValue;
  TQDBVariant FMinValue;
  TQDBVariant FMaxValue;
};

}  // namespace qdb
