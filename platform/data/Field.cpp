/*
 * Carries a field's value between its callers and the dataset, which does the storing. IsNull and
 * Clear pass a null buffer through the same GetData and SetData that carry values, and both raise
 * an error without a dataset. SetDataSet places the field in a dataset's list; Bind sets its
 * number, offset and buffer size.
 */
#include "platform/data/Field.h"

#include <limits>

#include "platform/data/DataSet.h"
#include "platform/data/DatabaseError.h"
#include "platform/text/CodePage.h"

namespace plat {

TField::TField(TComponent* AOwner, TFieldType DataType, int Size)
    : TComponent(AOwner), FDataType(DataType), FSize(Size) {}

TField::~TField() {
  // Leaves the list directly, not through SetDataSet, which insists on a closed dataset.
  if (FDataSet) FDataSet->Fields().Remove(this);
}

void TField::SetDataSet(TDataSet* DataSet) {
  if (DataSet == FDataSet) return;
  // Both datasets are checked before either list is touched, so a refusal leaves the field where
  // it was.
  if (FDataSet) FDataSet->CheckInactive();
  if (DataSet) DataSet->CheckInactive();
  if (FDataSet) FDataSet->Fields().Remove(this);
  FDataSet = DataSet;
  if (FDataSet) FDataSet->Fields().Add(this);
}

void TField::Bind(int FieldNo, int Offset) {
  FFieldNo = FieldNo;
  FOffset = Offset;
  // The reset must come first: ValueBufferSize returns a non-zero FBufferSize at once, so a
  // rebound field would otherwise keep its old size. With FieldNo 0 the size stays 0 and is worked
  // out on each call.
  FBufferSize = 0;
  if (FieldNo != 0) FBufferSize = ValueBufferSize();
}

void TField::CheckDataSet() const {
  if (!FDataSet) DatabaseErrorFmt("Missing DataSet for field '%s'", {DisplayName()});
}

bool TField::IsNull() const { return !GetData(nullptr); }

void TField::Clear() { SetData(nullptr); }

void TField::Assign(const TField* Source) {
  if (!Source || Source->IsNull())
    Clear();
  else
    SetAsVariant(Source->AsVariant());
}

std::size_t TField::ValueBufferSize() const {
  if (FBufferSize > 0) return FBufferSize;
  CheckDataSet();
  // The larger figure wins: a DataSize of 4 and a dataset figure of 8 give 8 bytes.
  return static_cast<std::size_t>(std::max(DataSize(), FDataSet->FieldBufferSize(this)));
}

TFieldBuffer TField::NewValueBuffer() const { return TFieldBuffer(ValueBufferSize()); }

bool TField::GetData(void* Buffer, bool NativeFormat) const {
  CheckDataSet();
  return FDataSet->GetFieldData(this, Buffer, NativeFormat);
}

void TField::SetData(const void* Buffer, bool NativeFormat) {
  CheckDataSet();
  FDataSet->SetFieldData(this, Buffer, NativeFormat);
}

void TField::Validate(const void*) const {}

TVariant TField::AsVariant() const { return IsNull() ? TVariant::Null() : GetAsVariant(); }

void TField::AssignValue(const TVarRec& Value) {
  using Kind = TVarRec::Kind;
  switch (Value.GetKind()) {
    case Kind::Integer:
    // Plain integers share the 64-bit setter, so a field class has to override SetAsLargeInt to
    // accept even small numbers here.
    case Kind::Int64: return SetAsLargeInt(Value.AsInt64());
    // No setter takes an unsigned 64-bit number, so it travels as a variant.
    case Kind::UInt64: return SetAsVariant(TVariant::FromUInt64(Value.AsUInt64()));
    case Kind::Extended: return SetAsFloat(Value.AsDouble());
    case Kind::Boolean: return SetAsBoolean(Value.AsInt64() != 0);
    case Kind::AnsiString:
    case Kind::Char: return SetAsString(std::string(Value.AsAnsi()));
    case Kind::WideString:
    case Kind::WideChar: return SetAsWideString(std::u16string(Value.AsWide()));
    case Kind::Pointer:
      if (Value.AsPointer() == nullptr) return Clear();
      break;
  }
  // Reached by a non-null pointer, since the other cases return.
  DatabaseErrorFmt("Invalid variant type for field '%s'", {DisplayName()}, FDataSet);
}

void TField::SetAsVariant(const TVariant& Value) {
  // Filtered here so that SetVarValue is not handed a null or empty variant from this path.
  if (Value.IsNull() || Value.IsEmpty())
    Clear();
  else
    SetVarValue(Value);
}

void TField::AccessError(const char* TypeName) const {
  DatabaseErrorFmt("Cannot access field '%s' as type %s", {DisplayName(), TypeName});
}

void TField::RangeError(std::int64_t Value, std::int64_t Min, std::int64_t Max) const {
  DatabaseErrorFmt("%d is not a valid value for field '%s'. The allowed range is %d to %d",
                   {Value, DisplayName(), Min, Max});
}

std::int32_t TField::ToInt32(std::int64_t Value) {
  // 2147483647 passes, while 2147483648 raises EIntOverflow; the test comes before the cast, which
  // would lose the upper bits.
  if (Value < std::numeric_limits<std::int32_t>::min() || Value > std::numeric_limits<std::int32_t>::max())
    throw EIntOverflow();
  return static_cast<std::int32_t>(Value);
}

// The defaults refuse each kind, so a field class overrides just those it supports. Wide text is
// the exception: it goes through the ANSI pair and works as soon as that is overridden.
std::string TField::AsString() const { AccessError("String"); }
void TField::SetAsString(const std::string&) { AccessError("String"); }
std::u16string TField::AsWideString() const { return AnsiToWide(AsString()); }
void TField::SetAsWideString(const std::u16string& Value) { SetAsString(WideToAnsi(Value)); }
std::int32_t TField::AsInteger() const { AccessError("Integer"); }
void TField::SetAsInteger(std::int32_t) { AccessError("Integer"); }
std::int64_t TField::AsLargeInt() const { AccessError("LargeInt"); }
void TField::SetAsLargeInt(std::int64_t) { AccessError("LargeInt"); }
double TField::AsFloat() const { AccessError("Float"); }
void TField::SetAsFloat(double) { AccessError("Float"); }
bool TField::AsBoolean() const { AccessError("Boolean"); }
void TField::SetAsBoolean(bool) { AccessError("Boolean"); }
TDateTime TField::AsDateTime() const { AccessError("DateTime"); }
void TField::SetAsDateTime(TDateTime) { AccessError("DateTime"); }

}  // namespace plat
