#pragma once
// The BLOB fields: TBlobField (ftBlob; bytes), TGraphicField (ftGraphic; picture
// bytes), TMemoField (ftMemo, ftFmtMemo; ANSI text) and TWideMemoField (ftWideMemo;
// UTF-16 text, two bytes a character). They have no native buffer: every value goes
// through the dataset's BLOB stream (CreateBlobStream). Modified tells that the value
// was written since the record was last posted or cancelled.

#include <memory>
#include <vector>

#include "platform/data/Field.h"
#include "platform/rtl/Stream.h"

namespace plat {

class TBlobField : public TField {
public:
  explicit TBlobField(TComponent* AOwner, TFieldType DataType = ftBlob) : TField(AOwner, DataType) {}

  int DataSize() const override { return 0; }
  bool IsBlob() const override { return true; }
  bool Modified() const { return FModified; }
  void SetModified(bool Value) { FModified = Value; }

  std::vector<std::uint8_t> AsBytes() const;
  void SetAsBytes(const void* Data, std::size_t Size);

  std::string AsString() const override;
  void SetAsString(const std::string& Value) override;
  std::u16string AsWideString() const override;
  void SetAsWideString(const std::u16string& Value) override;

  // Writes an empty value.
  void Clear() override;
  // A BLOB source's bytes are copied; from or into a wide memo its text.
  void Assign(const TField* Source) override;

  // The dataset's stream over this field's value; raises when the dataset gives none.
  std::unique_ptr<TStream> OpenBlobStream(TBlobStreamMode Mode) const;

protected:
  TVariant GetAsVariant() const override;
  void SetVarValue(const TVariant& Value) override;

private:
  bool FModified = false;
};

class TGraphicField : public TBlobField {
public:
  explicit TGraphicField(TComponent* AOwner) : TBlobField(AOwner, ftGraphic) {}
};

class TMemoField : public TBlobField {
public:
  explicit TMemoField(TComponent* AOwner, TFieldType DataType = ftMemo) : TBlobField(AOwner, DataType) {}
};

class TWideMemoField : public TBlobField {
public:
  explicit TWideMemoField(TComponent* AOwner) : TBlobField(AOwner, ftWideMemo) {}
};

// The rest of Stream from its position.
std::vector<std::uint8_t> ReadRemainingBytes(TStream& Stream);

}  // namespace plat
