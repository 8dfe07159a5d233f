#pragma once
// The date and time fields. Their native forms: TDateField (ftDate) a 32-bit day
// number counting 0001-01-01 as 1; TTimeField (ftTime) 32-bit milliseconds since
// midnight; TDateTimeField (ftDateTime) a double of milliseconds since 0001-01-01. The
// dataset converts them to and from a TDateTime (DataConvert). As text they follow
// FormatSettings().

#include "platform/data/Field.h"

namespace plat {

class TDateTimeField : public TField {
public:
  explicit TDateTimeField(TComponent* AOwner) : TDateTimeField(AOwner, ftDateTime) {}

  int DataSize() const override;

  TDateTime AsDateTime() const override;
  void SetAsDateTime(TDateTime Value) override;
  double AsFloat() const override { return AsDateTime(); }
  void SetAsFloat(double Value) override { SetAsDateTime(Value); }
  std::string AsString() const override;
  void SetAsString(const std::string& Value) override;

protected:
  TDateTimeField(TComponent* AOwner, TFieldType DataType) : TField(AOwner, DataType) {}
  TVariant GetAsVariant() const override { return TVariant::FromDate(AsDateTime()); }
  void SetVarValue(const TVariant& Value) override;
};

class TDateField : public TDateTimeField {
public:
  explicit TDateField(TComponent* AOwner) : TDateTimeField(AOwner, ftDate) {}
};

class TTimeField : public TDateTimeField {
public:
  explicit TTimeField(TComponent* AOwner) : TDateTimeField(AOwner, ftTime) {}
};

}  // namespace plat
