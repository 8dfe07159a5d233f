#pragma once
// TBytesField (ftBytes): Size bytes. TVarBytesField (ftVarBytes): a 16-bit length, then
// up to Size bytes. Their value is a byte array; a longer one is cut at Size, a
// shorter one fills a bytes field with zeros.

#include <vector>

#include "platform/data/Field.h"

namespace plat {

class TBytesField : public TField {
public:
  explicit TBytesField(TComponent* AOwner, int Size = 16) : TBytesField(AOwner, ftBytes, Size) {}

  int DataSize() const override { return DataType() == ftVarBytes ? Size() + 2 : Size(); }

  std::vector<std::uint8_t> AsBytes() const;
  void SetAsBytes(const std::vector<std::uint8_t>& Value);

protected:
  TBytesField(TComponent* AOwner, TFieldType DataType, int Size) : TField(AOwner, DataType, Size) {}
  TVariant GetAsVariant() const override { return TVariant::FromBytes(AsBytes()); }
  void SetVarValue(const TVariant& Value) override;
};

class TVarBytesField : public TBytesField {
public:
  explicit TVarBytesField(TComponent* AOwner, int Size = 16) : TBytesField(AOwner, ftVarBytes, Size) {}
};

}  // namespace plat
