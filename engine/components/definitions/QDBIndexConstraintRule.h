#pragma once
// TQDBIndexConstraintRule: the storage engine's service for the constraint a new
// index implies, answered by AddConstraintFromIndexDef. The engine's start registers it.

#include "engine/storage/componentservices/QDBIndexConstraintService.h"

namespace qdb {

class TQDBIndexConstraintRule : public TQDBIndexConstraintService {
public:
  TQDBConstraintDefUnique* AddConstraintFromIndexDef(const TQDBIndexDef& IndexDef,
                                                     TQDBConstraintDefs& ConstraintDefs) override;
};

}  // namespace qdb
