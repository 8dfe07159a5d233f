#pragma once
// TQDBConstraintDef: a constraint of a table; its kind says which of the four classes
// holds it (NOT NULL, CHECK, UNIQUE, PRIMARY KEY; a foreign key has none). In a stored
// constraint list each definition follows its kind's byte.

#include "engine/foundation/types/QDBEnums.h"
#include "engine/storage/catalog/QDBMetaObjectDef.h"

namespace qdb {

class TQDBConstraintDef : public TQDBMetaObjectDef {
public:
  TQDBConstraintType ConstraintType() const { return FConstraintType; }

  // The base fields and the kind.
  void Assign(const TQDBMetaObjectDef& Source) override;

protected:
  TQDBConstraintDef(TQDBConstraintType ConstraintType, std::int32_t StartingID)
      : TQDBMetaObjectDef(StartingID), FConstraintType(ConstraintType) {}

private:
  TQDBConstraintType FConstraintType;
};

}  // namespace qdb
