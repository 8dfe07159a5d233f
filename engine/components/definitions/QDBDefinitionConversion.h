#pragma once
// The conversions between the three ways a table is described: the framework's field
// and index definitions, the engine's own (TQDBAdvFieldDefs, TQDBAdvIndexDefs) and
// the catalogue's. The first argument is the source; a target list is cleared first,
// a single target definition is filled. A conversion that raises leaves its target
// partly filled; its caller then fails as a whole.

#include <string>
#include <string_view>

#include "engine/components/definitions/QDBAdvFieldDefs.h"
#include "engine/components/definitions/QDBAdvIndexDefs.h"
#include "engine/foundation/compression/QDBCompression.h"
#include "platform/data/FieldDefs.h"
#include "platform/data/IndexDefs.h"
#include "platform/rtl/StringList.h"

namespace qdb {

class TQDBConstraintDefUnique;
class TQDBConstraintDefs;
class TQDBFieldDefs;
class TQDBIndexDef;
class TQDBIndexDefs;

void FieldDefsToCatalogFieldDefs(const plat::TFieldDefs& FieldDefs, TQDBFieldDefs& CatalogFieldDefs);
void FieldDefsToAdvFieldDefs(const plat::TFieldDefs& FieldDefs, TQDBAdvFieldDefs& AdvFieldDefs);
void AdvFieldDefsToFieldDefs(const TQDBAdvFieldDefs& AdvFieldDefs, plat::TFieldDefs& FieldDefs);
// For a new table: NOT NULL and CHECK constraints unless SkipFieldConstraints (a
// temporary table), then the constraint each primary or unique index implies.
void AdvFieldDefsToCatalog(const TQDBAdvFieldDefs& AdvFieldDefs, TQDBFieldDefs& CatalogFieldDefs,
                           const TQDBIndexDefs& CatalogIndexDefs, TQDBConstraintDefs& ConstraintDefs,
                           bool SkipFieldConstraints);
// An opened table's columns: NOT NULL and CHECK constraints come back as Required and
// bounds. A constraint on a column the physical fields lack raises 30032 (NOT NULL) or
// 30031 (CHECK) "Field #%d not found"; a foreign key 30039 "Not implemented yet".
void CatalogToAdvFieldDefs(const TQDBFieldDefs& VisibleFieldDefs, const TQDBFieldDefs& PhysicalFieldDefs,
                           const TQDBConstraintDefs& ConstraintDefs, TQDBAdvFieldDefs& AdvFieldDefs);
// A GUID column has no size; an autoincrement column is never reported required.
void CatalogToFieldDefs(const TQDBFieldDefs& VisibleFieldDefs, const TQDBConstraintDefs& ConstraintDefs,
                        plat::TFieldDefs& FieldDefs);

void IndexDefsToAdvIndexDefs(const plat::TIndexDefs& IndexDefs, TQDBAdvIndexDefs& AdvIndexDefs);
// Fields equal to the descending (case-insensitive) fields add ixDescending
// (ixCaseInsensitive) to the options.
void AdvIndexDefsToIndexDefs(const TQDBAdvIndexDefs& AdvIndexDefs, plat::TIndexDefs& IndexDefs);
void AdvIndexDefsToCatalog(const TQDBAdvIndexDefs& AdvIndexDefs, TQDBIndexDefs& CatalogIndexDefs,
                           const plat::TFieldDefs& FieldDefs);
void AdvIndexDefToCatalog(const TQDBAdvIndexDef& AdvIndexDef, TQDBIndexDef& CatalogIndexDef,
                          const plat::TFieldDefs& FieldDefs);
void CatalogIndexDefsToAdv(const TQDBIndexDefs& CatalogIndexDefs, TQDBAdvIndexDefs& AdvIndexDefs);
void CatalogIndexDefToAdv(const TQDBIndexDef& CatalogIndexDef, TQDBAdvIndexDef& AdvIndexDef);

// An empty Name raises 20048 "Invalid index name '%s'", empty Fields 20049 and a field
// FieldDefs lack 20050 "Cannot find index field '%s'". A column descends when the
// descending list names it, or when that list is empty and Options hold ixDescending;
// case-insensitivity likewise. An empty or missing size is 20.
void FillCatalogIndexDef(TQDBIndexDef& CatalogIndexDef, std::string_view Name, const std::string& Fields,
                         plat::TIndexOptions Options, bool Temporary, const std::string& DescFields,
                         const std::string& CaseInsFields, const std::string& MaxIndexedSizes,
                         const plat::TFieldDefs& FieldDefs);

// A primary index adds the PRIMARY KEY "C_PK", a unique one the UNIQUE "C_Unique",
// each name followed by "$" and every column's field name (cut at 255 characters);
// other indexes add nothing and give nullptr.
TQDBConstraintDefUnique* AddConstraintFromIndexDef(const TQDBIndexDef& IndexDef, TQDBConstraintDefs& ConstraintDefs);

// The names of a ";"- or ","-separated list, in order; List is cleared first.
void SplitFieldList(plat::TStrings* List, const std::string& Text);
// Whether a definition has Name, both upper-cased in the locale.
bool FieldDefsHaveName(const plat::TFieldDefs& FieldDefs, std::string_view Name);
TCompressionAlgorithm ToCompressionAlgorithm(TQDBCompressionAlgorithm Algorithm);

}  // namespace qdb
