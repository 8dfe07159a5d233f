#pragma once
// TWideStringField: UTF-16 text of at most Size characters (ftWideString); its native
// buffer is (Size + 1) x 2 bytes, zero-ended. As ANSI text a character without a byte
// in the engine code page reads "?".

#include "platform/data/StringField.h"

namespace plat {

class TWideStringField : public TStringField {
public:
  explicit TWideStringField(TComponent* AOwner, int Size = 20) : TStringField(AOwner, Size, ftWideString) {}

  int DataSize() const override { return (Size() + 1) * 2; }

  std::string AsString() const override;
  void SetAsString(const std::string& Value) override;
  std::u16string AsWideString() const override;
  void SetAsWideString(const std::u16string& Value) override;

protected:
  TVariant GetAsVariant() const override { return TVariant::FromOleStr(AsWideString()); }
  void SetVarValue(const TVariant& Value) override;
};

}  // namespace plat
