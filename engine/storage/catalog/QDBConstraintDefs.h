#pragma once
// TQDBConstraintDefs: a table's constraints. In the stored list each definition follows
// the byte of its kind; a definition is appended before it is read, so one that fails
// to load stays in the list as far as it was read.

#include <cstdint>

#include "engine/storage/catalog/QDBConstraintDef.h"
#include "engine/storage/catalog/QDBConstraintDefCheck.h"
#include "engine/storage/catalog/QDBConstraintDefNotNull.h"
#include "engine/storage/catalog/QDBConstraintDefUnique.h"
#include "engine/storage/catalog/QDBMetaObjectDefs.h"

namespace qdb {

class TQDBConstraintDefs : public TQDBMetaObjectDefs {
public:
  TQDBConstraintDefs() : TQDBMetaObjectDefs("TQDBConstraintDefs") {}

  // A kind byte without a class raises 30316 "Unknown Constraint Type: '%d'".
  void LoadFromStream(plat::TStream& Stream) override;
  void SaveToStream(plat::TStream& Stream) const override;
  // A copy of every definition of Source, by its kind; a kind without a class raises
  // 30035 "Not implemented yet".
  void Assign(const TQDBMetaObjectDefs& Source) override;

  TQDBConstraintDef& GetConstraintDef(std::int32_t Index) const;
  TQDBConstraintDefNotNull& AddNotNull();
  TQDBConstraintDefCheck& AddCheck();
  TQDBConstraintDefPrimary& AddPK();
  TQDBConstraintDefUnique& AddUnique();

private:
  // Appends a new definition of the kind; a kind without a class raises 30316.
  TQDBConstraintDef& AddByType(std::uint8_t ConstraintType);
};

}  // namespace qdb
