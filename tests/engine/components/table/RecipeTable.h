#pragma once
// A recipe-like table for the key, range and master-detail tests: ID, ParentID,
// SortCode and Name, with a primary index on ID, an index on (ParentID, SortCode) and
// one on (SortCode, Name) that compares the names without regard to case.

#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "engine/components/table/QDBTable.h"

namespace qdb::test {

struct RecipeRow {
  int ID;
  int ParentID;
  int SortCode;
  std::string Name;
};

// Two top-level recipes and one under the first, for tests that need a few rows of each kind.
inline const std::vector<RecipeRow> kThreeRecipes = {{1, 0, 1, "Soup"}, {2, 0, 2, "Bread"}, {3, 1, 1, "Salt"}};

inline void CreateRecipes(TQDBTable& Table, const std::vector<RecipeRow>& Rows) {
  Table.FieldDefs().Add("ID", plat::ftInteger, 0, true);
  Table.FieldDefs().Add("ParentID", plat::ftInteger);
  Table.FieldDefs().Add("SortCode", plat::ftInteger);
  Table.FieldDefs().Add("Name", plat::ftString, 40);
  Table.IndexDefs().Add("idxID", "ID", plat::ixPrimary);
  Table.IndexDefs().Add("idxParent", "ParentID;SortCode");
  Table.IndexDefs().Add("idxSortName", "SortCode;Name", plat::ixCaseInsensitive).CaseInsFields = "Name";
  Table.CreateTable();
  Table.Open();
  for (const RecipeRow& row : Rows) {
    Table.Insert();
    Table.FieldByName("ID")->SetAsInteger(row.ID);
    Table.FieldByName("ParentID")->SetAsInteger(row.ParentID);
    Table.FieldByName("SortCode")->SetAsInteger(row.SortCode);
    Table.FieldByName("Name")->SetAsString(row.Name);
    Table.Post();
  }
  Table.Close();
}

// The names from the current record to the end.
inline std::vector<std::string> NamesToEnd(TQDBTable& Table) {
  std::vector<std::string> names;
  for (; !Table.Eof(); Table.Next()) names.push_back(Table.FieldByName("Name")->AsString());
  return names;
}

inline std::vector<std::string> AllNames(TQDBTable& Table) {
  Table.First();
  return NamesToEnd(Table);
}

inline std::string CurrentName(TQDBTable& Table) { return Table.FieldByName("Name")->AsString(); }

}  // namespace qdb::test
