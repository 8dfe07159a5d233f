/*
 * Keeps a column's storage type, declared type, size and default consistent, and copies, stores
 * and loads the column. Setting either type derives the other and then the data sizes. Two things
 * are derived rather than stored: the data sizes, from storage type and field size, and the parsed
 * default expression, from the default value. Loading therefore rebuilds both once the fields they
 * depend on have been read and checked.
 */
#include "engine/storage/catalog/QDBFieldDef.h"

#include "engine/foundation/memory/QDBException.h"
#include "engine/foundation/types/SQLFieldType.h"
#include "engine/storage/catalog/QDBDefStream.h"
#include "engine/storage/expressions/QDBExpressionService.h"

namespace qdb {
namespace {

// The disk record holds a BLOB's page address.
constexpr std::int32_t kBlobDiskDataSize = 6;

// Storage types that have a size; bftUnknown and bftBFile have none.
constexpr std::int64_t kFirstSizedType = bftChar;
// LoadFromStream tests the stored byte against these two as an inclusive range, so the sized types
// have to stay together between them in the enum.
constexpr std::int64_t kLastSizedType = bftVarBytes;

}  // namespace

void TQDBFieldDef::SetFieldDefDataType(TQDBAdvancedFieldType AdvancedFieldType, std::int32_t FieldSize) {
  FAdvancedFieldType = AdvancedFieldType;
  const TQDBBaseFieldType base = AdvancedToBaseFieldType(AdvancedFieldType);
  // Raises before RecalcDataSizes is reached, so no sizes are worked out for bftUnknown.
  if (base == bftUnknown)
    throw EQDBException(30007, "Unsupported data type '%s'", {GetAdvancedFieldTypeName(AdvancedFieldType)});
  FBaseFieldType = base;
  FFieldSize = FieldSize;
  // Comes last because it reads both the storage type and the size set above.
  RecalcDataSizes();
}

void TQDBFieldDef::SetFieldDefDataType(TQDBBaseFieldType BaseFieldType, std::int32_t FieldSize) {
  FBaseFieldType = BaseFieldType;
  FFieldSize = FieldSize;
  // The reverse lookup: the caller gives only the storage type, and the table decides which
  // declared type the column reports.
  const TQDBAdvancedFieldType advanced = BaseToAdvancedFieldType(BaseFieldType);
  if (advanced == aftUnknown)
    throw EQDBException(30008, "Unsupported data type '%s'", {GetBaseFieldTypeName(BaseFieldType)});
  FAdvancedFieldType = advanced;
  RecalcDataSizes();
}

void TQDBFieldDef::RecalcDataSizes() {
  FMemoryDataSize = GetDataTypeSize(FBaseFieldType, FFieldSize);
  // A BLOB column takes 6 bytes in the disk record whatever its field size, while its memory size
  // still comes from GetDataTypeSize.
  FDiskDataSize = IsBlobBaseFieldType(FBaseFieldType) ? kBlobDiskDataSize : FMemoryDataSize;
}

void TQDBFieldDef::RebuildDefaultValueExpr() {
  // Dropped first so that an expression parsed from an earlier default cannot outlive it.
  // DefaultValueExpr is then null unless the parse below succeeds.
  FDefaultValueExpr.reset();
  if (!IsDefaultValueExpression(FDefaultValue)) return;
  std::unique_ptr<TQDBBaseExpression> expression = ExpressionService()->Create();
  // Ownership passes to the field only after a successful parse; otherwise the expression is
  // destroyed on return and FDefaultValue stays as it is.
  if (expression->ParseForDefaultValueExpression(FDefaultValue.AsAnsiString()))
    FDefaultValueExpr = std::move(expression);
}

void TQDBFieldDef::Assign(const TQDBMetaObjectDef& Source) {
  const auto& source = SourceOfKind<TQDBFieldDef>(Source);
  TQDBMetaObjectDef::Assign(source);
  FBaseFieldType = source.FBaseFieldType;
  FAdvancedFieldType = source.FAdvancedFieldType;
  FFieldSize = source.FFieldSize;
  // Sizes and offsets are taken over as they stand, not worked out again, so the copy describes
  // the same record layout as its source.
  FDiskDataSize = source.FDiskDataSize;
  FMemoryDataSize = source.FMemoryDataSize;
  FDiskOffset = source.FDiskOffset;
  FMemoryOffset = source.FMemoryOffset;
  FDefaultValue.Assign(source.FDefaultValue, true);
  // The expression is held by a unique_ptr and cannot simply be copied, so the target parses its
  // own from the default just assigned; this has to follow that assignment.
  RebuildDefaultValueExpr();
  FBLOBCompressionAlgorithm = source.FBLOBCompressionAlgorithm;
  FBLOBCompressionMode = source.FBLOBCompressionMode;
  FBLOBBlockSize = source.FBLOBBlockSize;
  FAutoincIncrement = source.FAutoincIncrement;
  FAutoincInitialValue = source.FAutoincInitialValue;
  FAutoincMinValue = source.FAutoincMinValue;
  FAutoincMaxValue = source.FAutoincMaxValue;
  FAutoincCycled = source.FAutoincCycled;
}

void TQDBFieldDef::LoadFromStream(plat::TStream& Stream) {
  TQDBMetaObjectDef::LoadFromStream(Stream);
  const auto base = ReadElement<std::uint8_t>(Stream, 10187);
  // Checked before the cast and before first use: the type decides whether BLOB settings follow,
  // and it selects the size calculation at the end.
  CheckStoredRange(base, kFirstSizedType, kLastSizedType, "field type", 10187);
  FBaseFieldType = TQDBBaseFieldType(base);
  const auto advanced = ReadElement<std::uint8_t>(Stream, 10188);
  CheckStoredRange(advanced, aftUnknown + 1, AdvancedFieldTypeCount - 1, "declared field type", 10188);
  FAdvancedFieldType = TQDBAdvancedFieldType(advanced);
  FFieldSize = ReadElement<std::int32_t>(Stream, 10189);
  // Keeps the size within what RecalcDataSizes can turn into a 32-bit buffer size; zero is
  // accepted.
  CheckStoredRange(FFieldSize, 0, kMaxFieldSize, "field size", 10189);
  // Has to be the same condition as in SaveToStream. These settings take 1 + 1 + 4 = 6 bytes, and
  // reading them for another type would consume the start of the autoincrement values. For other
  // types the members keep the values they had.
  if (IsBlobBaseFieldType(FBaseFieldType)) {
    const auto algorithm = ReadElement<std::uint8_t>(Stream, 10192);
    CheckStoredRange(algorithm, 0, CompressionAlgorithmCount - 1, "compression algorithm", 10192);
    FBLOBCompressionAlgorithm = TQDBCompressionAlgorithm(algorithm);
    FBLOBCompressionMode = ReadElement<std::uint8_t>(Stream, 10193);
    CheckStoredRange(FBLOBCompressionMode, 0, 9, "compression mode", 10193);
    FBLOBBlockSize = ReadElement<std::int32_t>(Stream, 10194);
    CheckStoredRange(FBLOBBlockSize, 0, INT32_MAX, "BLOB block size", 10194);
  }
  FAutoincIncrement = ReadElement<std::int64_t>(Stream, 30407);
  FAutoincInitialValue = ReadElement<std::int64_t>(Stream, 30408);
  FAutoincMinValue = ReadElement<std::int64_t>(Stream, 30409);
  FAutoincMaxValue = ReadElement<std::int64_t>(Stream, 30410);
  FAutoincCycled = ReadBool(Stream, 30411);
  // Uses the storage type read above, so it cannot move ahead of that element.
  FDefaultValue.Clear(FBaseFieldType);
  FDefaultValue.LoadFromStream(Stream);
  // Needs the loaded default, just as RecalcDataSizes needs the loaded type and size. The offsets
  // are not touched here and still hold what they held before the load.
  RebuildDefaultValueExpr();
  RecalcDataSizes();
}

void TQDBFieldDef::SaveToStream(plat::TStream& Stream) const {
  TQDBMetaObjectDef::SaveToStream(Stream);
  WriteElement<std::uint8_t>(Stream, FBaseFieldType, 10170);
  WriteElement<std::uint8_t>(Stream, FAdvancedFieldType, 10171);
  WriteElement<std::int32_t>(Stream, FFieldSize, 10172);
  // A reader has only the storage type written above to tell whether these settings are present,
  // so that type has to go out first.
  if (IsBlobBaseFieldType(FBaseFieldType)) {
    WriteElement<std::uint8_t>(Stream, FBLOBCompressionAlgorithm, 10175);
    WriteElement<std::uint8_t>(Stream, FBLOBCompressionMode, 10176);
    WriteElement<std::int32_t>(Stream, FBLOBBlockSize, 10177);
  }
  WriteElement<std::int64_t>(Stream, FAutoincIncrement, 30412);
  WriteElement<std::int64_t>(Stream, FAutoincInitialValue, 30413);
  WriteElement<std::int64_t>(Stream, FAutoincMinValue, 30414);
  WriteElement<std::int64_t>(Stream, FAutoincMaxValue, 30415);
  WriteBool(Stream, FAutoincCycled, 30416);
  // Only the value is written, not the parsed expression; LoadFromStream parses it again from this
  // value.
  FDefaultValue.SaveToStream(Stream);
}

}  // namespace qdb
