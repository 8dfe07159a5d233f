#pragma once
// TQDBConstraintDefNotNull: a column that takes no NULL.

#include "engine/storage/catalog/QDBColumnConstraintDef.h"

namespace qdb {

class TQDBConstraintDefNotNull : public TQDBColumnConstraintDef {
public:
  TQDBConstraintDefNotNull() : TQDBColumnConstraintDef(ctNotNull, kReadCodes, kWriteCodes) {}

private:
  static const TElementCodes kReadCodes;
  static const TElementCodes kWriteCodes;
};

}  // namespace qdb
