#pragma once
// The two tables of a book file: "Recipes", one row per section or recipe with its
// four rich-text bodies, found by the primary index "idxID"; and "Settings", one row
// with the book format version and the book's style sheet.

namespace qdb {
class TQDBTable;
}

namespace larderix {

// Creates "Recipes" from the engine definitions of its eleven fields and "idxID".
void CreateRecipesTable(qdb::TQDBTable& Table);
// Creates "Settings" and inserts its one row with "Version" set to the book format
// version; the table is left open on that row.
void CreateSettingsTable(qdb::TQDBTable& Table);
// "Recipes" first, then "Settings" with its row.
void CreateBookTables(qdb::TQDBTable& Recipes, qdb::TQDBTable& Settings);

}  // namespace larderix
