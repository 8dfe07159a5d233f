#pragma once
// TKeptStatementTable: the table component of a statement that runs again on new
// values, kept from one run to the next. Between runs the component stays open but its
// cursor lets the table go, as a close would: it holds no table lock and counts as no
// open cursor, so that a drop, a restructure or an exclusive open, here or in another
// process, meets nothing. The next run takes the table up again with the tries and
// errors of an open, and makes the component anew when the table's definition changed
// meanwhile or the table is not one of a database file.

#include <cstdint>
#include <functional>

#include "engine/sql/statements/QDBSQLTableObjects.h"

namespace qdb {

class TKeptStatementTable {
public:
  TKeptStatementTable() = default;
  TKeptStatementTable(const TKeptStatementTable&) = delete;
  TKeptStatementTable& operator=(const TKeptStatementTable&) = delete;

  // The open table of a run: the kept one taken up again, else the objects Make gives,
  // opened.
  TQDBTable& Open(const std::function<TQDBSQLTableObjects()>& Make);
  // After a run, whatever its end: the table is let go and kept for the next run when
  // it is a database file's table at rest; otherwise it is closed and dropped.
  void Release() noexcept;
  // Names the component Open gave last: a new number, never 0, each time one is made,
  // so that what a statement found on one component (its fields) is not used on another.
  std::uint64_t Making() const { return FMaking; }

  // The two steps on any open table component of a kept statement. SuspendTable lets a
  // database file's table at rest go as a close would; false, leaving it open, for any
  // other. ResumeTable takes a suspended one up again; false when it is to be opened
  // anew (its definition changed, or it failed otherwise), and a locked table raises
  // as an open does, after the same tries.
  static bool SuspendTable(TQDBTable& Table) noexcept;
  static bool ResumeTable(TQDBTable& Table);

private:
  // Takes the kept table up again; false when it has to be made anew.
  bool Resume();

  TQDBSQLTableObjects FObjects;
  bool FSuspended = false;
  std::uint64_t FMaking = 0;
};

}  // namespace qdb
