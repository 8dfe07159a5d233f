#pragma once
// Unique names for engine objects ("TEMPORARY_TABLE_", "TEMPORARY_INDEX_", "TEMP_DB",
// ... followed by a GUID).

#include <string>
#include <string_view>

namespace qdb {

// Prefix followed by a new GUID in its text form: braces and upper-case hexadecimal
// groups 8-4-4-4-12.
std::string MakeGUIDName(std::string_view Prefix);

}  // namespace qdb
