#pragma once
// TQDBTable::TDBFlagScope: one of the dataset's database-use flags held for the time of
// an operation. A flag the operation found set already is left to its owner.

#include <exception>

#include "engine/components/table/QDBTable.h"

namespace qdb {

class TQDBTable::TDBFlagScope {
public:
  TDBFlagScope(TQDBTable& Table, int Flag) : FTable(Table), FFlag(Flag) {
    FOwned = (Table.DBFlags() & (1u << Flag)) == 0;
    Table.SetDBFlag(Flag, true);
  }
  // Giving the database back may fail; that error is reported unless the operation
  // is already failing with its own.
  ~TDBFlagScope() noexcept(false) {
    if (!FOwned) return;
    if (std::uncaught_exceptions() > FUncaught) {
      try {
        FTable.SetDBFlag(FFlag, false);
      } catch (...) {
      }
      return;
    }
    FTable.SetDBFlag(FFlag, false);
  }
  TDBFlagScope(const TDBFlagScope&) = delete;
  TDBFlagScope& operator=(const TDBFlagScope&) = delete;

private:
  TQDBTable& FTable;
  int FFlag;
  bool FOwned = false;
  int FUncaught = std::uncaught_exceptions();
};

}  // namespace qdb
