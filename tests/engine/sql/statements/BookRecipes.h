#pragma once
// The book's item table as the book window reads it: sections (ItemType 1) and recipes
// (ItemType 2) under their parents, ordered by Level and SortCode, with a description
// BLOB the tree query leaves out.

#include <string>

namespace qdb::test {

inline const char* const kBookQuery = "select ID, ParentID, ItemType, Mark, Name from Recipes order by Level,SortCode";

// The rows get IDs 1 to 5 in this order.
inline const char* const kCreateBookRecipes =
    "CREATE TABLE Recipes (ID AUTOINC, ParentID INTEGER, ItemType SMALLINT, Mark SMALLINT, Name VARCHAR(255), "
    "Descr BLOB, Level BYTE, SortCode INTEGER, PRIMARY KEY idxID (ID));"
    "INSERT INTO Recipes (ParentID, ItemType, Mark, Name, Level, SortCode) VALUES "
    "(0, 1, 0, 'Супы', 0, 2), (0, 1, 0, 'Выпечка', 0, 1), (1, 2, 4, 'Борщ', 1, 2), (2, 2, 3, 'Пирог', 1, 1), "
    "(1, 2, 0, 'Уха', 1, 3)";

}  // namespace qdb::test
