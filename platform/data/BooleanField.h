#pragma once
// TBooleanField (ftBoolean): two bytes, 0 for False and FFFF for True; as text "True"
// and "False" (a text is read as any leading part of either, without regard to case).

#include "platform/data/Field.h"

namespace plat {

class TBooleanField : public TField {
public:
  explicit TBooleanField(TComponent* AOwner) : TField(AOwner, ftBoolean) {}

  int DataSize() const override { return 2; }

  bool AsBoolean() const override;
  void SetAsBoolean(bool Value) override;
  std::string AsString() const override;
  void SetAsString(const std::string& Value) override;

protected:
  TVariant GetAsVariant() const override { return TVariant::FromBoolean(AsBoolean()); }
  void SetVarValue(const TVariant& Value) override;
};

}  // namespace plat
