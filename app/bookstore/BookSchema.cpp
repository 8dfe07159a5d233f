/*
 * Creates the two tables of a book from field definitions, in the database the given table
 * components are already bound to. The definitions are cleared before they are filled, so a
 * component used earlier brings no old fields along. Only the settings table is opened, because it
 * gets a row at once.
 */
#include "app/bookstore/BookSchema.h"

#include "app/bookstore/BookFormat.h"
#include "engine/components/table/QDBTable.h"

namespace larderix {

using namespace qdb;

void CreateRecipesTable(TQDBTable& Table) {
  TQDBAdvFieldDefs& fields = Table.AdvFieldDefs();
  fields.Clear();
  fields.Add("ID", aftAutoInc, 0, true);
  fields.Add("ParentID", aftInteger, 0, false);
  fields.Add("ItemType", aftSmallint, 0, false);
  fields.Add("Mark", aftSmallint, 0, false);
  fields.Add("Name", aftString, 255, false);
  fields.Add("Descr", aftBlob, 0, false, caNone, 0);
  fields.Add("Struct", aftBlob, 0, false, caNone, 0);
  fields.Add("Cook", aftBlob, 0, false, caNone, 0);
  fields.Add("Comment", aftBlob, 0, false, caNone, 0);
  fields.Add("Level", aftByte, 0, false);
  fields.Add("SortCode", aftInteger, 0, false);
  Table.IndexDefs().Clear();
  Table.IndexDefs().Add("idxID", "ID", plat::ixPrimary | plat::ixUnique);
  Table.CreateTable();
}

void CreateSettingsTable(TQDBTable& Table) {
  TQDBAdvFieldDefs& fields = Table.AdvFieldDefs();
  fields.Clear();
  fields.Add("Version", aftSmallint, 0, true);
  // No sheet is written here: SaveStyles fills this field later, and LoadStyles accepts it empty.
  fields.Add("Styles", aftBlob, 0, false, caNone, 0);
  // The order is fixed: the table must exist to be opened, and be open to take the row.
  Table.CreateTable();
  Table.Open();
  Table.Insert();
  Table.FieldByName("Version")->SetAsInteger(BookFormatVersion);
  Table.Post();
}

void CreateBookTables(TQDBTable& Recipes, TQDBTable& Settings) {
  CreateRecipesTable(Recipes);
  CreateSettingsTable(Settings);
}

}  // namespace larderix
