/*
 * Turns an index ordering from separated texts into three parallel lists and back, where position
 * i in each list describes the same column.
 */
#include "engine/sql/algebra/QDBIndexFieldLists.h"

#include "engine/sql/nodes/QDBFieldNameList.h"

namespace qdb {
namespace {

// Compares exactly, so a match relies on both lists having gone through SplitFieldNameList, which
// brings names to one form.
bool Contains(const plat::TStrings& List, const std::string& Name) {
  for (int i = 0; i < List.Count(); ++i) {
    if (List[i] == Name) return true;
  }
  return false;
}

void AppendListItem(std::string& Text, const std::string& Item) {
  if (!Text.empty()) Text += ';';
  Text += Item;
}

}  // namespace

// Fields "NAME;CITY" with descending "CITY" give ASC, DESC and, with no case-insensitive names,
// CASE, CASE. A descending or case-insensitive name that is not among the index fields has no
// effect.
void ParseIndexFieldLists(const std::string& IndexFieldNames, const std::string& DescFields,
                          const std::string& CaseInsensitiveFields, plat::TStrings& FieldNamesList,
                          plat::TStrings& AscDescList, plat::TStrings& CaseSensitivityList) {
  plat::TStringList descending;
  plat::TStringList caseInsensitive;
  SplitFieldNameList(FieldNamesList, IndexFieldNames);
  SplitFieldNameList(descending, DescFields);
  SplitFieldNameList(caseInsensitive, CaseInsensitiveFields);
  AscDescList.Clear();
  CaseSensitivityList.Clear();
  for (int i = 0; i < FieldNamesList.Count(); ++i) {
    AscDescList.Add(Contains(descending, FieldNamesList[i]) ? "DESC" : "ASC");
    CaseSensitivityList.Add(Contains(caseInsensitive, FieldNamesList[i]) ? "NO_CASE" : "CASE");
  }
}

TQDBIndexFieldTexts BuildIndexFieldTexts(const plat::TStrings& FieldNamesList, const plat::TStrings& AscDescList,
                                         const plat::TStrings& CaseSensitivityList) {
  TQDBIndexFieldTexts texts;
  for (int i = 0; i < FieldNamesList.Count(); ++i) {
    AppendListItem(texts.Fields, FieldNamesList[i]);
    // The marker lists may be shorter than the name list: a column without a marker counts as
    // ascending, and below as case-sensitive.
    if (i < AscDescList.Count() && AscDescList[i] == "DESC") AppendListItem(texts.DescFields, FieldNamesList[i]);
    if (i < CaseSensitivityList.Count() && CaseSensitivityList[i] == "NO_CASE")
      AppendListItem(texts.CaseInsFields, FieldNamesList[i]);
  }
  return texts;
}

}  // namespace qdb
