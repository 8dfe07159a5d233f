#pragma once
// TQDBStatementUndo: the rows one INSERT, UPDATE or DELETE has changed so far, kept so
// that a row failing later takes the statement's earlier rows back with it: a
// statement changes every row it should or none. It serves where nothing else takes
// them back: on MEMORY, whose tables change in place and which no transaction covers,
// and inside a transaction, whose changes also hold the earlier statements' (a file
// table outside a transaction has its batch cancelled instead).
//
// Each change is noted through the table component that makes it: an inserted row by
// its bookmark once posted, an updated row by its bookmark and the old values of the
// columns it sets, a deleted row by all its values. Undo makes the reverse changes
// through the same table component, last first, so that the table passes only through
// states it had before and no key or check refuses a step. Autoincrement counters keep
// the values the statement drew.

#include <cstdint>
#include <optional>
#include <vector>

#include "platform/data/DataSetTypes.h"

namespace plat {
class TField;
}

namespace qdb {

class TQDBTable;

class TQDBStatementUndo {
public:
  // The values of Fields in the current record of their table, as they are now.
  class TSavedValues {
  public:
    explicit TSavedValues(const std::vector<plat::TField*>& Fields);
    // Writes the saved values into the fields of the record being inserted or edited.
    void Restore() const;

  private:
    struct TValue {
      plat::TField* Field;
      bool Null;
      std::vector<std::uint8_t> Bytes;  // the native buffer form, or a BLOB's bytes
    };
    std::vector<TValue> FValues;
  };

  // Table: the table component the statement changes its rows through. An undo that
  // is not Active notes nothing: the statement changes one row only, or IsNeeded says
  // that something else takes its rows back.
  TQDBStatementUndo(TQDBTable& Table, bool Active) : FTable(Table), FActive(Active) {}
  // False for a database file's table outside a transaction, whose statement's batch a
  // failing row cancels whole.
  static bool IsNeeded(TQDBTable& Table);
  bool Active() const { return FActive; }

  // After the table posted an insert: the new row, on which the table stands.
  void Inserted();
  // After the table posted an update of the row at Row; Old holds what the changed
  // columns held before.
  void Updated(const plat::TBookmark& Row, TSavedValues Old);
  // After the table deleted a row that held All (every data field).
  void Deleted(TSavedValues All);
  // Every data field of the table's current record, for Deleted.
  TSavedValues SaveRow() const;

  // Takes the noted changes back, last first, after a row of the statement failed. An
  // error of a reverse change ends the undo quietly: the failing row's error is the one
  // the caller learns.
  void Undo() noexcept;

private:
  struct TChange {
    enum TKind : std::uint8_t { ckInserted, ckUpdated, ckDeleted } Kind;
    plat::TBookmark Row;
    std::optional<TSavedValues> Old;  // none for an insert
  };
  void UndoChange(const TChange& Change);

  TQDBTable& FTable;
  bool FActive;
  std::vector<TChange> FChanges;
};

}  // namespace qdb
