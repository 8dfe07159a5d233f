/*
 * Logs the dataset's opening and closing steps and can make them fail on demand. Each override
 * calls Hook before the inherited step, so an injected failure leaves that step undone but still
 * logged.
 */
#include "tests/support/cursor/TestTableDataSet.h"

#include <stdexcept>

#include "engine/components/sessioncomponents/QDBDatabase.h"

namespace qdb::test {

void TestTableDataSet::Hook(const std::string& Name) {
  Log.push_back(Name);
  // A name in both sets fails through FailOn and keeps its FailOnce entry, because the erase is
  // then not evaluated.
  if (FailOn.count(Name) != 0 || FailOnce.erase(Name) != 0) throw std::runtime_error("Injected failure in " + Name);
}

TQDBCursor* TestTableDataSet::CreateHandle() {
  Hook("CreateHandle");
  if (ExternalHandle() != nullptr) return ExternalHandle();
  TQDBLocalSession& connection = FConnection != nullptr ? *FConnection : *Database()->Handle();
  // The smart pointer frees the cursor if opening throws; release passes it to the caller only
  // after success.
  auto cursor = std::make_unique<TQDBLocalCursor>(connection, FTableName);
  cursor->OpenTableByFieldDefs(cursor->FFieldDefs, cursor->FIndexDefs, cursor->FConstraintDefs);
  return cursor.release();
}

void TestTableDataSet::SetDBFlag(int Flag, bool Value) {
  // The flag and its value are part of the name, so FailOn needs the full text, such as "SetDBFlag
  // 2 on".
  Hook("SetDBFlag " + std::to_string(Flag) + (Value ? " on" : " off"));
  TQDBDataSet::SetDBFlag(Flag, Value);
}

void TestTableDataSet::DestroyHandle() {
  Hook("DestroyHandle");
  TQDBDataSet::DestroyHandle();
}

void TestTableDataSet::InternalOpen() {
  Hook("InternalOpen");
  TQDBDataSet::InternalOpen();
}

void TestTableDataSet::InternalClose() {
  Hook("InternalClose");
  TQDBDataSet::InternalClose();
}

void TestTableDataSet::InternalInitFieldDefs() {
  Hook("InternalInitFieldDefs");
  TQDBDataSet::InternalInitFieldDefs();
}

void TestTableDataSet::OpenCursor(bool InfoQuery) {
  Hook("OpenCursor");
  TQDBDataSet::OpenCursor(InfoQuery);
}

void TestTableDataSet::CloseCursor() {
  Hook("CloseCursor");
  TQDBDataSet::CloseCursor();
}

}  // namespace qdb::test
