#include "engine/foundation/values/CopyTFieldValue.h"

#include <cstdint>
#include <cstring>

#include "platform/data/BlobField.h"
#include "platform/rtl/VariantConvert.h"

namespace qdb {

namespace {

using namespace plat;

const TBlobField& AsBlob(const TField& Field) { return static_cast<const TBlobField&>(Field); }

// Source's bytes into Dest, without a picture header that describes exactly them.
void CopyBlob(const TField& Source, TField& Dest) {
  std::unique_ptr<TStream> from = AsBlob(Source).OpenBlobStream(TBlobStreamMode::bmRead);
  std::unique_ptr<TStream> to = AsBlob(Dest).OpenBlobStream(TBlobStreamMode::bmWrite);
  const std::int64_t size = from->Size();
  if (size > kPictureHeaderSize) {
    std::uint8_t head[kPictureHeaderSize];
    from->ReadBuffer(head, sizeof head);
    if (!StartsWithPictureHeader(head, size)) from->SetPosition(0);
  }
  const std::int64_t rest = size - from->Position();
  // CopyFrom takes a count of 0 as "the whole stream", so an empty rest copies nothing.
  if (rest > 0) to->CopyFrom(*from, rest);
}

void WriteWideTextToBlob(const std::u16string& Text, TField& Dest) {
  std::unique_ptr<TStream> to = AsBlob(Dest).OpenBlobStream(TBlobStreamMode::bmWrite);
  if (!Text.empty()) to->WriteBuffer(Text.data(), static_cast<std::int32_t>(Text.size() * 2));
}

std::u16string ReadWideTextFromBlob(const TField& Source) {
  std::unique_ptr<TStream> from = AsBlob(Source).OpenBlobStream(TBlobStreamMode::bmRead);
  const std::vector<std::uint8_t> bytes = ReadRemainingBytes(*from);
  std::u16string text(bytes.size() / 2, u'\0');
  std::memcpy(text.data(), bytes.data(), text.size() * 2);
  return text;
}

}  // namespace

// The header that a stored picture may carry before its bytes: a count, a kind and
// the size of what follows.
bool StartsWithPictureHeader(const std::uint8_t* Head, std::int64_t Size) {
  struct TPictureHeader {
    std::uint16_t Count;
    std::uint16_t Kind;
    std::uint32_t Size;
  };
  static_assert(sizeof(TPictureHeader) == kPictureHeaderSize);
  constexpr std::uint16_t kPictureHeaderKind = 0x0100;
  if (Size <= kPictureHeaderSize) return false;
  TPictureHeader header;
  std::memcpy(&header, Head, sizeof header);
  return header.Count == 1 && header.Kind == kPictureHeaderKind &&
         static_cast<std::int64_t>(header.Size) + kPictureHeaderSize == Size;
}

void CopyTFieldValue(const TField& Source, TField& Dest) {
  if (Source.DataType() == ftVarBytes) {
    // The bytes themselves are copied, and only when they differ.
    const TVariant value = Source.AsVariant();
    if (!(Dest.AsVariant() == value)) Dest.SetAsVariant(value);
  } else if (Source.DataType() == ftLargeint) {
    if (Source.IsNull())
      Dest.Clear();
    else if (Dest.DataType() == ftLargeint)
      Dest.SetAsLargeInt(Source.AsLargeInt());
    else
      Dest.Assign(&Source);
  } else if (Source.DataType() == ftWideMemo) {
    Dest.SetAsVariant(TVariant::FromOleStr(Source.AsWideString()));
  } else if (Source.IsBlob() && Dest.IsBlob()) {
    if (Dest.DataType() == ftWideMemo)
      Dest.SetAsWideString(Source.AsWideString());
    else
      CopyBlob(Source, Dest);
  } else if (Source.DataType() == ftWideString && Dest.IsBlob()) {
    WriteWideTextToBlob(VarToWide(Source.AsVariant()), Dest);
  } else if (Dest.DataType() == ftWideString && Source.IsBlob()) {
    Dest.SetAsVariant(TVariant::FromOleStr(ReadWideTextFromBlob(Source)));
  } else if (Dest.DataType() == ftLargeint && !Source.IsNull()) {
    // Read as a 64-bit value: a 32-bit read would lose or refuse larger numbers. A null
    // is assigned below, so that it stays null instead of becoming 0 or an error.
    Dest.SetAsLargeInt(Source.AsLargeInt());
  } else {
    Dest.Assign(&Source);
  }
}

}  // namespace qdb
