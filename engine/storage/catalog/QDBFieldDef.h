#pragma once
// TQDBFieldDef: one column of a table: its storage and declared type, declared size,
// the sizes and offsets it takes in the two record buffer forms, its default (a
// literal, or an expression parsed from the default's text), BLOB compression and the
// autoincrement settings.
//
// Stream form after the base part: storage type (1 byte), declared type (1), field
// size (4); for BLOB storage types only, compression algorithm (1), mode (1) and block
// size (4); autoincrement increment, initial, minimum and maximum value (8 each) and
// the cycle flag (1); then the default value in its TQDBVariant form. Sizes, offsets
// and FieldNoReference are not stored.

#include <cstdint>
#include <memory>

#include "engine/foundation/compression/QDBCompression.h"
#include "engine/foundation/types/QDBFieldTypes.h"
#include "engine/foundation/values/QDBVariant.h"
#include "engine/storage/catalog/QDBMetaObjectDef.h"
#include "engine/storage/expressions/QDBBaseExpression.h"

namespace qdb {

class TQDBFieldDef : public TQDBMetaObjectDef {
public:
  static constexpr std::int32_t kDefaultBLOBBlockSize = 102400;
  // The largest declared size whose buffer size fits 32 bits for every type.
  static constexpr std::int32_t kMaxFieldSize = 0x3FFFFFFE;

  TQDBFieldDef() = default;

  TQDBBaseFieldType BaseFieldType() const { return FBaseFieldType; }
  TQDBAdvancedFieldType AdvancedFieldType() const { return FAdvancedFieldType; }
  std::int32_t FieldSize() const { return FFieldSize; }
  std::int32_t DiskDataSize() const { return FDiskDataSize; }
  std::int32_t MemoryDataSize() const { return FMemoryDataSize; }
  std::int32_t DiskOffset() const { return FDiskOffset; }
  void SetDiskOffset(std::int32_t Value) { FDiskOffset = Value; }
  std::int32_t MemoryOffset() const { return FMemoryOffset; }
  void SetMemoryOffset(std::int32_t Value) { FMemoryOffset = Value; }
  std::int32_t FieldNoReference() const { return FFieldNoReference; }
  void SetFieldNoReference(std::int32_t Value) { FFieldNoReference = Value; }

  // The default; after changing it, RebuildDefaultValueExpr decides whether it is an
  // expression.
  TQDBVariant& DefaultValue() { return FDefaultValue; }
  const TQDBVariant& DefaultValue() const { return FDefaultValue; }
  TQDBBaseExpression* DefaultValueExpr() const { return FDefaultValueExpr.get(); }

  TQDBCompressionAlgorithm BLOBCompressionAlgorithm() const { return FBLOBCompressionAlgorithm; }
  void SetBLOBCompressionAlgorithm(TQDBCompressionAlgorithm Value) { FBLOBCompressionAlgorithm = Value; }
  std::uint8_t BLOBCompressionMode() const { return FBLOBCompressionMode; }
  void SetBLOBCompressionMode(std::uint8_t Value) { FBLOBCompressionMode = Value; }
  std::int32_t BLOBBlockSize() const { return FBLOBBlockSize; }
  void SetBLOBBlockSize(std::int32_t Value) { FBLOBBlockSize = Value; }

  std::int64_t AutoincIncrement() const { return FAutoincIncrement; }
  void SetAutoincIncrement(std::int64_t Value) { FAutoincIncrement = Value; }
  std::int64_t AutoincInitialValue() const { return FAutoincInitialValue; }
  void SetAutoincInitialValue(std::int64_t Value) { FAutoincInitialValue = Value; }
  std::int64_t AutoincMinValue() const { return FAutoincMinValue; }
  void SetAutoincMinValue(std::int64_t Value) { FAutoincMinValue = Value; }
  std::int64_t AutoincMaxValue() const { return FAutoincMaxValue; }
  void SetAutoincMaxValue(std::int64_t Value) { FAutoincMaxValue = Value; }
  bool AutoincCycled() const { return FAutoincCycled; }
  void SetAutoincCycled(bool Value) { FAutoincCycled = Value; }

  // Stores the declared type and derives the storage type from the SQL type table;
  // 30007 "Unsupported data type '%s'" when none. Then the size, and the data sizes.
  void SetFieldDefDataType(TQDBAdvancedFieldType AdvancedFieldType, std::int32_t FieldSize);
  // Stores the storage type and size and derives the declared type; 30008 when none.
  void SetFieldDefDataType(TQDBBaseFieldType BaseFieldType, std::int32_t FieldSize);
  // Memory size by the storage type and declared size; the disk size is 6 (the page
  // address) for BLOB storage types and the memory size for the others.
  void RecalcDataSizes();
  // The default becomes an expression when the registered expression service says its
  // text is one; otherwise it stays a literal.
  void RebuildDefaultValueExpr();

  // Everything but FieldNoReference; the default is copied.
  void Assign(const TQDBMetaObjectDef& Source) override;
  void LoadFromStream(plat::TStream& Stream) override;
  void SaveToStream(plat::TStream& Stream) const override;

private:
  TQDBBaseFieldType FBaseFieldType = bftUnknown;
  TQDBAdvancedFieldType FAdvancedFieldType = aftUnknown;
  std::int32_t FFieldSize = 0;
  std::int32_t FDiskDataSize = 0;
  std::int32_t FMemoryDataSize = 0;
  std::int32_t FDiskOffset = 0;
  std::int32_t FMemoryOffset = 0;
  std::int32_t FFieldNoReference = 0;
  TQDBVariant FDefaultValue;
  std::unique_ptr<TQDBBaseExpression> FDefaultValueExpr;
  TQDBCompressionAlgorithm FBLOBCompressionAlgorithm = acaNone;
  std::uint8_t FBLOBCompressionMode = 0;
  std::int32_t FBLOBBlockSize = kDefaultBLOBBlockSize;
  std::int64_t FAutoincIncrement = 1;
  std::int64_t FAutoincInitialValue = 0;
  std::int64_t FAutoincMinValue = 0;
  std::int64_t FAutoincMaxValue = INT64_MAX;
  bool FAutoincCycled = false;
};

}  // namespace qdb
