#pragma once
// The integer fields: TIntegerField (ftInteger, 4 bytes), TSmallintField (2),
// TWordField (2, unsigned), TAutoIncField (4) and TLargeintField (8). A value outside
// the type's range, or outside MinValue..MaxValue when the dataset narrowed them to
// its column's, is refused: "%d is not a valid value for field '%s'. The allowed
// range is %d to %d". Read as a 32-bit integer, a value beyond 32 bits raises
// EIntOverflow rather than wrapping.

#include "platform/data/Field.h"

namespace plat {

class TIntegerField : public TField {
public:
  explicit TIntegerField(TComponent* AOwner) : TIntegerField(AOwner, ftInteger) {}

  int DataSize() const override;

  // Both 0: the type's own range.
  std::int64_t MinValue() const { return FMinValue; }
  std::int64_t MaxValue() const { return FMaxValue; }
  void SetMinValue(std::int64_t Value) { FMinValue = Value; }
  void SetMaxValue(std::int64_t Value) { FMaxValue = Value; }

  std::string AsString() const override;
  void SetAsString(const std::string& Value) override;
  std::int32_t AsInteger() const override;
  void SetAsInteger(std::int32_t Value) override { SetAsLargeInt(Value); }
  std::int64_t AsLargeInt() const override;
  void SetAsLargeInt(std::int64_t Value) override;
  double AsFloat() const override { return static_cast<double>(AsLargeInt()); }
  void SetAsFloat(double Value) override;

protected:
  TIntegerField(TComponent* AOwner, TFieldType DataType) : TField(AOwner, DataType) {}
  TVariant GetAsVariant() const override;
  void SetVarValue(const TVariant& Value) override;

private:
  std::int64_t FMinValue = 0;
  std::int64_t FMaxValue = 0;
};

class TSmallintField : public TIntegerField {
public:
  explicit TSmallintField(TComponent* AOwner) : TIntegerField(AOwner, ftSmallint) {}
};

class TWordField : public TIntegerField {
public:
  explicit TWordField(TComponent* AOwner) : TIntegerField(AOwner, ftWord) {}
};

class TAutoIncField : public TIntegerField {
public:
  explicit TAutoIncField(TComponent* AOwner) : TIntegerField(AOwner, ftAutoInc) {}
};

class TLargeintField : public TIntegerField {
public:
  explicit TLargeintField(TComponent* AOwner) : TIntegerField(AOwner, ftLargeint) {}
};

}  // namespace plat
