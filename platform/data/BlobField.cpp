/*
 * Reads and writes BLOB values as bytes, text or variants through a stream that is opened anew for
 * each access. Text and variant accessors end in AsBytes and SetAsBytes, converting between ANSI
 * and UTF-16 where the field's type needs it. The ANSI and wide accessors call each other, and the
 * ftWideMemo test in each keeps that from going round in circles.
 */
#include "platform/data/BlobField.h"

#include <cstring>

#include "platform/data/DataSet.h"
#include "platform/data/DatabaseError.h"
#include "platform/rtl/VariantConvert.h"
#include "platform/text/CodePage.h"

namespace plat {

std::vector<std::uint8_t> ReadRemainingBytes(TStream& Stream) {
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(Stream.Size() - Stream.Position()));
  if (!bytes.empty()) Stream.ReadBuffer(bytes.data(), static_cast<std::int32_t>(bytes.size()));
  return bytes;
}

std::unique_ptr<TStream> TBlobField::OpenBlobStream(TBlobStreamMode Mode) const {
  std::unique_ptr<TStream> stream = DataSet() ? DataSet()->CreateBlobStream(this, Mode) : nullptr;
  if (!stream) DatabaseErrorFmt("Field '%s' has no BLOB stream", {DisplayName()}, DataSet());
  return stream;
}

std::vector<std::uint8_t> TBlobField::AsBytes() const { return ReadRemainingBytes(*OpenBlobStream(TBlobStreamMode::bmRead)); }

void TBlobField::SetAsBytes(const void* Data, std::size_t Size) {
  std::unique_ptr<TStream> stream = OpenBlobStream(TBlobStreamMode::bmWrite);
  if (Size > 0) stream->WriteBuffer(Data, static_cast<std::int32_t>(Size));
  // Set after the write, so a failed write does not mark the field. A cleared value is marked too,
  // as TDataSet::FreeFieldBuffers closes only marked BLOBs.
  FModified = true;
}

std::string TBlobField::AsString() const {
  if (DataType() == ftWideMemo) return WideToAnsi(AsWideString());
  const std::vector<std::uint8_t> bytes = AsBytes();
  return std::string(bytes.begin(), bytes.end());
}

void TBlobField::SetAsString(const std::string& Value) {
  if (DataType() == ftWideMemo) return SetAsWideString(AnsiToWide(Value));
  SetAsBytes(Value.data(), Value.size());
}

std::u16string TBlobField::AsWideString() const {
  if (DataType() != ftWideMemo) return AnsiToWide(AsString());
  const std::vector<std::uint8_t> bytes = AsBytes();
  // An odd last byte is dropped: 5 bytes give 2 characters.
  std::u16string text(bytes.size() / 2, u'\0');
  if (!text.empty()) std::memcpy(text.data(), bytes.data(), text.size() * 2);
  return text;
}

void TBlobField::SetAsWideString(const std::u16string& Value) {
  if (DataType() != ftWideMemo) return SetAsString(WideToAnsi(Value));
  SetAsBytes(Value.data(), Value.size() * 2);
}

void TBlobField::Clear() { SetAsBytes(nullptr, 0); }

void TBlobField::Assign(const TField* Source) {
  if (!Source || !Source->IsBlob()) return TField::Assign(Source);
  // Wide text changes its bytes on the way to or from another kind of BLOB.
  if (DataType() == ftWideMemo || Source->DataType() == ftWideMemo) return SetAsWideString(Source->AsWideString());
  // The cast relies on IsBlob, tested above, being true only for TBlobField and its descendants.
  const std::vector<std::uint8_t> bytes = static_cast<const TBlobField*>(Source)->AsBytes();
  SetAsBytes(bytes.data(), bytes.size());
}

TVariant TBlobField::GetAsVariant() const {
  switch (DataType()) {
    case ftMemo: case ftFmtMemo: return TVariant::FromString(AsString());
    case ftWideMemo: return TVariant::FromOleStr(AsWideString());
    default: return TVariant::FromBytes(AsBytes());
  }
}

void TBlobField::SetVarValue(const TVariant& Value) {
  // A byte array is stored as it stands, into a wide memo too; any other variant goes through
  // text.
  if (Value.VarType() == (varArray | varByte)) return SetAsBytes(Value.Bytes().data(), Value.Bytes().size());
  if (DataType() == ftWideMemo) return SetAsWideString(VarToWide(Value));
  SetAsString(VarToAnsi(Value));
}

}  // namespace plat
