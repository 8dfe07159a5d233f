#pragma once
// TFloatField (ftFloat) and TCurrencyField (ftCurrency): a double. As an integer the
// value is rounded, halves to even; beyond the integer's range it raises.

#include "platform/data/Field.h"

namespace plat {

class TFloatField : public TField {
public:
  explicit TFloatField(TComponent* AOwner) : TFloatField(AOwner, ftFloat) {}

  int DataSize() const override { return sizeof(double); }

  std::string AsString() const override;
  void SetAsString(const std::string& Value) override;
  std::int32_t AsInteger() const override;
  void SetAsInteger(std::int32_t Value) override { SetAsFloat(Value); }
  std::int64_t AsLargeInt() const override;
  void SetAsLargeInt(std::int64_t Value) override { SetAsFloat(static_cast<double>(Value)); }
  double AsFloat() const override;
  void SetAsFloat(double Value) override { SetData(&Value); }

protected:
  TFloatField(TComponent* AOwner, TFieldType DataType) : TField(AOwner, DataType) {}
  TVariant GetAsVariant() const override { return TVariant::FromDouble(AsFloat()); }
  void SetVarValue(const TVariant& Value) override;
};

class TCurrencyField : public TFloatField {
public:
  explicit TCurrencyField(TComponent* AOwner) : TFloatField(AOwner, ftCurrency) {}
};

}  // namespace plat
