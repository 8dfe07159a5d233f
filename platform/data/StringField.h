#pragma once
// TStringField: ANSI text of at most Size characters (ftString, ftFixedChar); its
// native buffer is Size + 1 bytes, zero-ended. Numbers, dates and Booleans convert
// through the text (FormatSettings()); a Boolean is written as "T" or "F" and read
// from the first character (T, Y, 1 or F, N, 0 in either case).
// TGuidField: the 38-character text form of a GUID (ftGuid).

#include "platform/data/Field.h"

namespace plat {

class TStringField : public TField {
public:
  explicit TStringField(TComponent* AOwner, int Size = 20, TFieldType DataType = ftString)
      : TField(AOwner, DataType, Size) {}

  int DataSize() const override { return Size() + 1; }

  std::string AsString() const override;
  void SetAsString(const std::string& Value) override;
  std::u16string AsWideString() const override;
  void SetAsWideString(const std::u16string& Value) override;
  std::int32_t AsInteger() const override;
  void SetAsInteger(std::int32_t Value) override;
  std::int64_t AsLargeInt() const override;
  void SetAsLargeInt(std::int64_t Value) override;
  double AsFloat() const override;
  void SetAsFloat(double Value) override;
  bool AsBoolean() const override;
  void SetAsBoolean(bool Value) override;
  TDateTime AsDateTime() const override;
  void SetAsDateTime(TDateTime Value) override;

protected:
  TVariant GetAsVariant() const override { return TVariant::FromString(AsString()); }
  void SetVarValue(const TVariant& Value) override;
};

class TGuidField : public TStringField {
public:
  explicit TGuidField(TComponent* AOwner) : TStringField(AOwner, 38, ftGuid) {}
};

}  // namespace plat
