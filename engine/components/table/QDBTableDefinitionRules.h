#pragma once
// The rules a table's definitions go through before the storage engine creates it:
// values and sizes brought into the form of each column's storage type, the faults
// the storage engine would not name refused with the table's own codes, and index
// columns given the width of their key.

#include <string>

#include "engine/components/definitions/QDBAdvFieldDefs.h"
#include "engine/components/definitions/QDBAdvIndexDefs.h"
#include "platform/data/FieldDefs.h"

namespace qdb {

// Every GUID definition gets the size 38.
void NormalizeFieldDefs(plat::TFieldDefs& FieldDefs);

// Per definition, with S its storage type: an empty-text default, minimum or maximum
// becomes a null of S; a default the expression service calls an expression stays
// text, and so does a BLOB column's default, which the table writes as text into a new
// record; other values are cast to S (a value that does not convert raises). A size is
// kept only for string and byte-string storage; a GUID gets 38.
void NormalizeAdvFieldDefs(TQDBAdvFieldDefs& AdvFieldDefs);

// Stops at the first fault: 30499 for an empty name, 30453 for a string or byte
// column of size 0 or below, 20257 for a BLOB column compressed with a mode outside
// 1 to 9.
void ValidateAdvFieldDefs(const TQDBAdvFieldDefs& AdvFieldDefs, const std::string& TableName);

// Every index column keeps a positive indexed width only on a string or byte column
// (or one the engine's list lacks); every other gets 20.
void NormalizeIndexColumnSizes(TQDBAdvIndexDefs& AdvIndexDefs, const TQDBAdvFieldDefs& AdvFieldDefs,
                               const plat::TFieldDefs& FieldDefs);

}  // namespace qdb
