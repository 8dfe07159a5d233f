#pragma once
// TQDBExportToSqlOptions: what a table's SQL script holds: the DROP and CREATE TABLE
// statements (Structure, AddDropTable), the BLOB columns' block size and compression
// (BlobSettings), an INSERT statement per record (Data) and the column names in each
// INSERT (FieldNamesInInserts).

namespace qdb {

class TQDBExportToSqlOptions {
public:
  void Assign(const TQDBExportToSqlOptions& Source) { *this = Source; }

  bool Structure = true;
  bool AddDropTable = true;
  bool BlobSettings = false;
  bool Data = false;
  bool FieldNamesInInserts = false;
};

}  // namespace qdb
