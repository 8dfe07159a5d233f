#pragma once
// TQDBConstraintDefCheck: a column whose values must lie between two bounds. Its stream
// form is that of every column constraint followed by both bounds in their TQDBVariant
// form.

#include "engine/foundation/values/QDBVariant.h"
#include "engine/storage/catalog/QDBColumnConstraintDef.h"

namespace qdb {

class TQDBConstraintDefCheck : public TQDBColumnConstraintDef {
public:
  TQDBConstraintDefCheck() : TQDBColumnConstraintDef(ctCheck, kReadCodes, kWriteCodes) {}

  TQDBVariant& MinValue() { return FMinValue; }
  const TQDBVariant& MinValue() const { return FMinValue; }
  TQDBVariant& MaxValue() { return FMaxValue; }
  const TQDBVariant& MaxValue() const { return FMaxValue; }

  // Copies both bounds.
  void Assign(const TQDBMetaObjectDef& Source) override;
  void LoadFromStream(plat::TStream& Stream) override;
  void SaveToStream(plat::TStream& Stream) const override;

private:
  static const TElementCodes kReadCodes;
  static const TElementCodes kWriteCodes;

  TQDBVariant FMinValue;
  TQDBVariant FMaxValue;
};

}  // namespace qdb
