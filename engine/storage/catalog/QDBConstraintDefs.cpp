/*
 * Keeps a list of constraints of different classes and moves it to and from a stream or another
 * list. AddByType is the centre: it turns a kind into a new definition of the matching class,
 * whose virtual LoadFromStream or Assign then fills it. Saving writes the kind byte ahead of each
 * definition because loading needs it to choose the class.
 */
#include "engine/storage/catalog/QDBConstraintDefs.h"

#include "engine/foundation/memory/QDBException.h"
#include "engine/storage/catalog/QDBDefStream.h"

namespace qdb {

TQDBConstraintDefNotNull& TQDBConstraintDefs::AddNotNull() { return AddDefinition<TQDBConstraintDefNotNull>(); }
TQDBConstraintDefCheck& TQDBConstraintDefs::AddCheck() { return AddDefinition<TQDBConstraintDefCheck>(); }
TQDBConstraintDefPrimary& TQDBConstraintDefs::AddPK() { return AddDefinition<TQDBConstraintDefPrimary>(); }
TQDBConstraintDefUnique& TQDBConstraintDefs::AddUnique() { return AddDefinition<TQDBConstraintDefUnique>(); }

TQDBConstraintDef& TQDBConstraintDefs::GetConstraintDef(std::int32_t Index) const {
  // The cast makes no check at run time; it relies on the list holding constraint definitions
  // only, which is what the Add methods append.
  return static_cast<TQDBConstraintDef&>(GetDef(Index));
}

// Takes a plain byte so that a stored value can be tested before it is known to be a kind. ctFK
// has no case and ends in the default.
TQDBConstraintDef& TQDBConstraintDefs::AddByType(std::uint8_t ConstraintType) {
  switch (ConstraintType) {
    case ctPK: return AddPK();
    case ctUnique: return AddUnique();
    case ctNotNull: return AddNotNull();
    case ctCheck: return AddCheck();
    default: throw EQDBException(30316, "Unknown Constraint Type: '%d'", {ConstraintType});
  }
}

void TQDBConstraintDefs::LoadFromStream(plat::TStream& Stream) {
  // Has to run before the loop, which takes its bound from FLoadedItemCount.
  TQDBMetaObjectDefs::LoadFromStream(Stream);
  for (std::int32_t i = 0; i < FLoadedItemCount; ++i) {
    AddByType(ReadElement<std::uint8_t>(Stream, 10220)).LoadFromStream(Stream);
  }
}

void TQDBConstraintDefs::SaveToStream(plat::TStream& Stream) const {
  TQDBMetaObjectDefs::SaveToStream(Stream);
  for (std::int32_t i = 0; i < Count(); ++i) {
    const TQDBConstraintDef& def = GetConstraintDef(i);
    WriteElement<std::uint8_t>(Stream, def.ConstraintType(), 10219);
    def.SaveToStream(Stream);
  }
}

void TQDBConstraintDefs::Assign(const TQDBMetaObjectDefs& Source) {
  Clear();
  for (std::int32_t i = 0; i < Source.Count(); ++i) {
    // Source may be any definition list, so unlike in GetConstraintDef the class of each item is
    // checked.
    const auto* constraint = dynamic_cast<const TQDBConstraintDef*>(&Source.GetDef(i));
    if (constraint == nullptr) throw plat::EInvalidCast();
    const TQDBConstraintDef& def = *constraint;
    // Tested ahead of AddByType, which would raise 30316 for a foreign key instead.
    if (def.ConstraintType() == ctFK) throw EQDBException(30035, "Not implemented yet");
    // The new definition has the source's kind, so the virtual Assign called is the one for that
    // class and copies its own fields too.
    AddByType(def.ConstraintType()).Assign(def);
  }
}

}  // namespace qdb
