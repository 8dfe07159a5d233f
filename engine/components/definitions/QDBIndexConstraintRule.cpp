/*
 * Gives the storage engine access to the index-to-constraint conversion through a service
 * interface.
 */
#include "engine/components/definitions/QDBIndexConstraintRule.h"

#include "engine/components/definitions/QDBDefinitionConversion.h"

namespace qdb {

TQDBConstraintDefUnique* TQDBIndexConstraintRule::AddConstraintFromIndexDef(const TQDBIndexDef& IndexDef,
                                                                           TQDBConstraintDefs& ConstraintDefs) {
  // The qdb:: qualifier is essential: without it the name would resolve to this method, which
  // would call itself endlessly.
  return qdb::AddConstraintFromIndexDef(IndexDef, ConstraintDefs);
}

}  // namespace qdb
