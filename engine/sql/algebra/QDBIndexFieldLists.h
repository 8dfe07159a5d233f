#pragma once
// The ordering of an operator's result (ORDER BY, join keys, grouping, set operations)
// as three parallel lists: the column names in upper case, "ASC" or "DESC" for each,
// and "CASE" or "NO_CASE" for each; and its form as three ";"-separated texts.

#include <string>

#include "platform/rtl/StringList.h"

namespace qdb {

struct TQDBIndexFieldTexts {
  std::string Fields;
  std::string DescFields;
  std::string CaseInsFields;
};

// FieldNamesList := the names of IndexFieldNames (trimmed, upper case); for each,
// AscDescList gets "DESC" when it is among DescFields and "ASC" otherwise, and
// CaseSensitivityList "NO_CASE" when it is among CaseInsensitiveFields and "CASE"
// otherwise. The three lists are filled from empty.
void ParseIndexFieldLists(const std::string& IndexFieldNames, const std::string& DescFields,
                          const std::string& CaseInsensitiveFields, plat::TStrings& FieldNamesList,
                          plat::TStrings& AscDescList, plat::TStrings& CaseSensitivityList);

// The reverse: every name, the names marked exactly "DESC", the names marked exactly
// "NO_CASE", each joined with ";".
TQDBIndexFieldTexts BuildIndexFieldTexts(const plat::TStrings& FieldNamesList, const plat::TStrings& AscDescList,
                                         const plat::TStrings& CaseSensitivityList);

}  // namespace qdb
