#pragma once
// The component layer's rule for the constraint a new index implies: a primary index
// adds a PRIMARY KEY definition named "C_PK" and a unique one a UNIQUE definition named
// "C_Unique", each followed by "$" and every column's field name; other indexes add
// none. The constraint manager gives the new definition its object ID and links it.

namespace qdb {

class TQDBConstraintDefUnique;
class TQDBConstraintDefs;
class TQDBIndexDef;

class TQDBIndexConstraintService {
public:
  virtual ~TQDBIndexConstraintService() = default;

  // The definition added to ConstraintDefs, or nullptr when the index implies none.
  virtual TQDBConstraintDefUnique* AddConstraintFromIndexDef(const TQDBIndexDef& IndexDef,
                                                             TQDBConstraintDefs& ConstraintDefs) = 0;
};

// The registered service, or nullptr. Registering nullptr takes it away again.
TQDBIndexConstraintService* IndexConstraintService();
void RegisterIndexConstraintService(TQDBIndexConstraintService* Service);

}  // namespace qdb
