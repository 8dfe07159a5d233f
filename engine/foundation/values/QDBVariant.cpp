#include "engine/foundation/values/QDBVariant.h"

#include <cstring>
#include <optional>
#include <string>
#include <utility>

#include "engine/foundation/values/QDBCompareValues.h"
#include "engine/foundation/values/QDBConvertValue.h"
#include "engine/foundation/streams/QDBExactTransfer.h"
#include "engine/foundation/memory/QDBException.h"
#include "engine/foundation/memory/QDBMemoryManager.h"
#include "engine/foundation/types/SQLFieldType.h"
#include "platform/text/CodePage.h"

namespace qdb {

TQDBVariant::~TQDBVariant() {
  // A block damaged past its end is still released; a destructor cannot report it.
  try {
    ReleaseData();
  } catch (...) {
  }
}

TQDBVariant::TQDBVariant(TQDBVariant&& Other) noexcept
    : FDataType(Other.FDataType),
      FDataSize(std::exchange(Other.FDataSize, 0)),
      FPData(std::exchange(Other.FPData, nullptr)),
      FIsDataLinked(std::exchange(Other.FIsDataLinked, false)),
      FIsNull(std::exchange(Other.FIsNull, true)) {}

TQDBVariant& TQDBVariant::operator=(TQDBVariant&& Other) noexcept {
  // The old data leave with the temporary.
  TQDBVariant taken(std::move(Other));
  std::swap(FDataType, taken.FDataType);
  std::swap(FDataSize, taken.FDataSize);
  std::swap(FPData, taken.FPData);
  std::swap(FIsDataLinked, taken.FIsDataLinked);
  std::swap(FIsNull, taken.FIsNull);
  return *this;
}

void TQDBVariant::ReleaseData() {
  void* owned = FIsDataLinked ? nullptr : FPData;
  FPData = nullptr;
  FDataSize = 0;
  FIsDataLinked = false;
  FIsNull = true;
  if (owned != nullptr) MemoryManager.FreeMem(owned);
}

void TQDBVariant::TakeOwned(void* Data, std::int32_t Size) {
  FPData = Data;
  FDataSize = Size;
  FIsDataLinked = false;
  FIsNull = Data == nullptr;
}

void TQDBVariant::Clear(TQDBBaseFieldType DataType) {
  ReleaseData();
  FDataType = DataType;
}

void TQDBVariant::SetDataType(TQDBBaseFieldType DataType) {
  if (IsNull()) {
    if (FPData == nullptr)
      FDataType = DataType;
    else
      Clear(DataType);
    return;
  }
  try {
    Cast(DataType);
  } catch (const plat::Exception&) {
    Clear(DataType);
  }
}

bool TQDBVariant::LiesInOwnBuffer(const void* Data) const {
  if (FPData == nullptr || FIsDataLinked || Data == nullptr) return false;
  const auto start = reinterpret_cast<std::uintptr_t>(FPData), at = reinterpret_cast<std::uintptr_t>(Data);
  return at >= start && at - start < static_cast<std::uintptr_t>(MemoryManager.GetMemoryBufferSize(FPData));
}

void TQDBVariant::ReplaceData(const void* Data, std::int32_t Size, bool CopyDataFlag) {
  // A link into the value's own buffer would dangle once the buffer is released: a
  // link to the whole buffer keeps it owned (nobody else would free it), a link to a
  // part of it becomes a copy.
  if (!CopyDataFlag && LiesInOwnBuffer(Data)) {
    if (Data == FPData) return;
    CopyDataFlag = true;
  }
  // The copy is made before the old data go, since Data may lie in them.
  std::optional<TQDBValueBuffer> copy;
  if (CopyDataFlag && Data != nullptr) {
    copy.emplace(Size);
    SafeMove(Data, copy->Data(), Size);
  }
  ReleaseData();
  FPData = copy ? copy->Detach() : (CopyDataFlag ? nullptr : const_cast<void*>(Data));
  FIsDataLinked = !CopyDataFlag;
}

void TQDBVariant::Assign(const TQDBVariant& Source, bool CopyDataFlag) {
  if (&Source == this) return;
  // A copy of a value of the size this one holds goes into its own buffer: a kept
  // statement takes each run's parameter values so.
  if (CopyDataFlag && !Source.IsNull()) return SetData(Source.FPData, Source.FDataSize, Source.FDataType, true);
  ReplaceData(Source.IsNull() ? nullptr : Source.FPData, Source.FDataSize, CopyDataFlag);
  FDataType = Source.FDataType;
  FDataSize = Source.FDataSize;
  FIsNull = Source.FIsNull;
}

bool TQDBVariant::CopyDataToAddress(void* Buffer, std::int32_t MaxSize) const {
  if (IsNull()) return false;
  if (MaxSize != -1 && MaxSize < FDataSize) throw EQDBException(20056, "Buffer size exceeded");
  if (IsStringDataType() && FDataSize <= 1) return false;
  std::memcpy(Buffer, FPData, FDataSize);
  return true;
}

std::int32_t TQDBVariant::StrLen() const {
  if (!IsStringDataType() || IsNull()) return -1;
  return IsWideStringDataType() ? FDataSize / 2 - 1 : FDataSize - 1;
}

void TQDBVariant::Cast(TQDBBaseFieldType NewDataType) {
  if (NewDataType == FDataType) return;
  if (IsNull()) return Clear(NewDataType);
  // A CLOB becomes a string whole, with a zero byte added: the conversion of a value
  // of known size does just that.
  TQDBValueBuffer converted = ConvertValue(View(), NewDataType);
  Clear(NewDataType);
  TakeOwned(converted.Detach(), converted.Size());
}

TQDBCompareResult TQDBVariant::Compare(const TQDBVariant& Value, bool TrueFalseNullLogic, bool CaseInsensitive,
                                       bool PartialKey) const {
  const TQDBCompareResult result =
      CompareValues(View(), Value.View(), PartialKey ? Value.StrLen() : -1, CaseInsensitive);
  if (TrueFalseNullLogic) return result;
  switch (result) {
    case cmprLeftNull: return cmprLower;
    case cmprRightNull: return cmprGreater;
    case cmprBothNull: return cmprEqual;
    default: return result;
  }
}

void TQDBVariant::TryToReduceWideStringToAnsiString() {
  if (!IsWideStringDataType()) return;
  const std::u16string wide = AsWideString();
  const std::string ansi = plat::WideToAnsi(wide);
  if (plat::AnsiToWide(ansi) != wide) return;
  Clear(bftVarchar);
  SetAsAnsiString(ansi);
}

namespace {

// Stream codes of the four parts of the stream form.
constexpr std::int32_t kWriteType = 10179, kWriteNull = 10180, kWriteSize = 10181, kWriteData = 10182;
constexpr std::int32_t kReadType = 10183, kReadNull = 10184, kReadSize = 10185, kReadData = 10186;

// Whether Size bytes can hold a value of the type (the terminating zero of text is
// checked once the data are read).
bool IsStoredSizeValid(TQDBBaseFieldType Type, std::int32_t Size) {
  switch (Type) {
    case bftUnknown:
    case bftBFile: return false;
    case bftChar:
    case bftVarchar:
    case bftBlob:
    case bftClob:
    case bftBytes:
    case bftVarBytes: return Size >= 1;
    case bftWideChar:
    case bftWideVarchar:
    case bftWideClob: return Size >= 2 && Size % 2 == 0;
    default: return Size == GetDataTypeSize(Type, 0);
  }
}

// Text ends in its terminating zero character.
bool EndsInZero(TQDBBaseFieldType Type, const std::uint8_t* Data, std::int32_t Size) {
  if (IsWideStringBaseFieldType(Type)) return Data[Size - 1] == 0 && Data[Size - 2] == 0;
  return !IsStringBaseFieldType(Type) || Data[Size - 1] == 0;
}

}  // namespace

void TQDBVariant::LoadFromStream(plat::TStream& Stream) {
  Clear();
  std::uint8_t type = 0, nullFlag = 0;
  ReadStreamExact(&type, 1, Stream, kReadType);
  if (type >= BaseFieldTypeCount) throw EQDBException(kReadType, "Unknown DataType: '%s'", {std::to_string(type)});
  const auto dataType = static_cast<TQDBBaseFieldType>(type);
  ReadStreamExact(&nullFlag, 1, Stream, kReadNull);
  FDataType = dataType;
  if (nullFlag != 0) return;

  std::int32_t size = 0;
  ReadStreamExact(&size, sizeof size, Stream, kReadSize);
  const std::string_view name = GetBaseFieldTypeName(dataType);
  if (!IsStoredSizeValid(dataType, size))
    throw EQDBException(kReadData, "Invalid size %d of a stored '%s' value", {size, name});
  const std::int64_t left = Stream.Size() - Stream.Position();
  if (size > left)
    throw EQDBException(kReadData, "Stored '%s' value of %d bytes is longer than the %d bytes left in the stream",
                        {name, size, left});
  TQDBValueBuffer data(size);
  ReadStreamExact(data.Data(), size, Stream, kReadData);
  if (!EndsInZero(dataType, static_cast<const std::uint8_t*>(data.Data()), size))
    throw EQDBException(kReadData, "Stored '%s' value does not end with a zero", {name});
  TakeOwned(data.Detach(), size);
}

void TQDBVariant::SaveToStream(plat::TStream& Stream) const {
  const std::uint8_t type = FDataType;
  const std::uint8_t nullFlag = IsNull() ? 0xFF : 0;
  WriteStreamExact(&type, 1, Stream, kWriteType);
  WriteStreamExact(&nullFlag, 1, Stream, kWriteNull);
  if (IsNull()) return;
  WriteStreamExact(&FDataSize, sizeof FDataSize, Stream, kWriteSize);
  WriteStreamExact(FPData, FDataSize, Stream, kWriteData);
}

}  // namespace qdb
