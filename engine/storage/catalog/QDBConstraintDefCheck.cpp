/*
 * Adds a lower and an upper bound to the column constraint: copying, loading and saving each run
 * the shared part first and then handle the minimum and the maximum.
 */
#include "engine/storage/catalog/QDBConstraintDefCheck.h"

namespace qdb {

// In the order of TElementCodes: three ID codes, then per name the count width, count code and
// name code.
const TQDBConstraintDefCheck::TElementCodes TQDBConstraintDefCheck::kReadCodes = {
    10230, 10231, 10232, {1, 10233, 10234}, {1, 10235, 10236}, {1, 10237, 10238}};
const TQDBConstraintDefCheck::TElementCodes TQDBConstraintDefCheck::kWriteCodes = {
    10227, 10228, 10229, {1, 10221, 10222}, {1, 10223, 10224}, {1, 10225, 10226}};

void TQDBConstraintDefCheck::Assign(const TQDBMetaObjectDef& Source) {
  const auto& source = SourceOfKind<TQDBConstraintDefCheck>(Source);
  TQDBColumnConstraintDef::Assign(source);
  FMinValue.Assign(source.FMinValue, true);
  FMaxValue.Assign(source.FMaxValue, true);
}

void TQDBConstraintDefCheck::LoadFromStream(plat::TStream& Stream) {
  TQDBColumnConstraintDef::LoadFromStream(Stream);
  // Minimum before maximum, as SaveToStream writes them; a different order would swap the bounds.
  FMinValue.LoadFromStream(Stream);
  FMaxValue.LoadFromStream(Stream);
}

void TQDBConstraintDefCheck::SaveToStream(plat::TStream& Stream) const {
  TQDBColumnConstraintDef::SaveToStream(Stream);
  FMinValue.SaveToStream(Stream);
  FMaxValue.SaveToStream(Stream);
}

}  // namespace qdb
