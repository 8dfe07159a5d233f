// CopyTable: the table with its records copied into another table of its own database,
// of another database file or of the in-memory database.
#include <memory>

#include "engine/components/cursor/QDBLocalCursor.h"
#include "engine/components/sessioncomponents/QDBDatabase.h"
#include "engine/components/table/QDBBatchedRecordCopy.h"
#include "engine/components/table/QDBCopyDataSetRecords.h"
#include "engine/components/table/QDBTable.h"
#include "engine/foundation/formats/QDBGUIDName.h"
#include "engine/foundation/memory/QDBException.h"
#include "engine/foundation/types/QDBFieldTypes.h"
#include "engine/storage/file/QDBUnplacedFile.h"
#include "platform/os/FileOperations.h"
#include "platform/rtl/Format.h"
#include "platform/text/CaseMapping.h"

namespace qdb {

namespace {

constexpr const char* kInMemory = "MEMORY";

bool SameName(const std::string& First, const std::string& Second) {
  return plat::AnsiUpperCase(First) == plat::AnsiUpperCase(Second);
}

bool IsInMemory(const TQDBDatabase& Database) { return SameName(Database.DatabaseName(), kInMemory); }

}  // namespace

// One run of CopyTable: the destination database and table it makes, freed with it.
class TQDBTable::TTableCopy {
public:
  TTableCopy(TQDBTable& Table, std::string& Log, bool& Continue, const std::string& DestDatabaseFileName,
             bool IgnoreErrors)
      : FTable(Table), FLog(Log), FContinue(Continue), FDestFileName(DestDatabaseFileName),
        FIgnoreErrors(IgnoreErrors) {}

  // Steps up to the copy; false when a refusal under IgnoreErrors ended it.
  bool Prepare(const std::string& NewTableName, const std::string& Password) {
    FNewTableName = NewTableName;
    if (CopiesOntoItself()) {
      if (!Refuse(30447, "Cannot copy table '%s.%s' into it self", {DestLabel(), FTable.TableName()})) return false;
    }
    if (!OpenDestDatabase(Password)) return false;
    CheckFieldObjects();
    return true;
  }

  // The new table made, filled and closed; false when a refusal under IgnoreErrors
  // ended it or the progress handler stopped the copy.
  bool Run(bool OverwriteExistingTable, bool CopyIndexes, int MinProgress, int MaxProgress, TQDBCopyLosses* Losses) {
    MakeNewTable(CopyIndexes);
    if (FNewTable->Exists()) {
      if (OverwriteExistingTable) {
        FNewTable->DeleteTable();
      } else if (!Refuse(FDestDatabase == nullptr && FDestFileName == kInMemory ? 10515 : 30448,
                         "Table '%s.%s' already exists", {DestLabel(), FNewTableName})) {
        return false;
      }
    }
    if (!CreateNewTable()) return false;
    FNewTable->Open();
    try {
      const TQDBProgressEvent progress = [this](plat::TComponent& Sender, int PercentDone, bool& Continue) {
        FTable.InternalOnCopyProgress(Sender, PercentDone, Continue);
      };
      // Into a file nobody sees until it is complete, records go in batches.
      if (FDestDatabase && TQDBUnplacedFile::IsUnplaced(FDestFileName))
        CopyRecordsInBatches(FTable, FTable, *FNewTable, FLog, FContinue, FIgnoreErrors, false, progress, MinProgress,
                             MaxProgress, Losses);
      else
        CopyDataSetRecords(FTable, FTable, *FNewTable, FLog, FContinue, FIgnoreErrors, false, progress, MinProgress,
                           MaxProgress, Losses);
      FTable.CarryAutoincCounters(*FNewTable);
    } catch (...) {
      CloseNewTable();
      throw;
    }
    FNewTable->Close();
    // A copy the user stopped is not a completed one.
    return FContinue;
  }

private:
  // Whether the destination is the table itself: the same database by identity (its own
  // component, the in-memory database, or any path naming its file) and the same name.
  bool CopiesOntoItself() const {
    if (!SameName(FNewTableName, FTable.TableName())) return false;
    TQDBDatabase& own = *FTable.Database();
    if (FDestFileName.empty()) return true;
    if (FDestFileName == kInMemory) return IsInMemory(own);
    bool same = false;
    return plat::SameFile(FDestFileName, own.DatabaseFileName(), same).Ok() && same;
  }

  // The destination database as the messages name it.
  std::string DestLabel() const {
    if (!FDestFileName.empty()) return FDestFileName;
    TQDBDatabase& own = *FTable.Database();
    return IsInMemory(own) ? kInMemory : own.DatabaseFileName();
  }

  bool OpenDestDatabase(const std::string& Password) {
    if (FDestFileName.empty() || FDestFileName == kInMemory) return true;
    FDestDatabase = std::make_unique<TQDBDatabase>();
    try {
      FDestDatabase->SetSessionName(FTable.SessionName());
      FDestDatabase->SetDatabaseName(MakeGUIDName("TempDb"));
      FDestDatabase->SetDatabaseFileName(FDestFileName);
      FDestDatabase->Password = Password;
      FDestDatabase->Open();
    } catch (const plat::Exception& E) {
      FDestDatabase.reset();
      if (!FIgnoreErrors) throw;
      FLog += CreateError(E.Message());
      return false;
    }
    return true;
  }

  void CheckFieldObjects() const {
    for (int i = 0; i < FTable.FieldDefs().Count(); ++i) {
      const std::string& name = FTable.FieldDefs()[i].Name();
      if (FTable.FindField(name) == nullptr)
        throw EQDBException(20297, "Cannot copy table \"%s\". Field object for field \"%s\" is not created.",
                            {FTable.TableName(), name});
    }
  }

  void MakeNewTable(bool CopyIndexes) {
    FNewTable = std::make_unique<TQDBTable>();
    FNewTable->SetSessionName(FTable.SessionName());
    if (FDestFileName.empty()) {
      FNewTable->SetInMemory(FTable.InMemory());
      if (FTable.Temporary()) FNewTable->SetTemporary(true);
    }
    FNewTable->SetDatabaseName(FDestDatabase        ? FDestDatabase->DatabaseName()
                               : FDestFileName.empty() ? FTable.DatabaseName()
                                                       : std::string(kInMemory));
    FNewTable->SetTableName(FNewTableName);
    FNewTable->AdvFieldDefs().Assign(FTable.RestructureFieldDefs());
    if (CopyIndexes) FNewTable->AdvIndexDefs().Assign(FTable.RestructureIndexDefs(), true);
  }

  bool CreateNewTable() {
    try {
      FNewTable->CreateTable();
    } catch (const plat::Exception& E) {
      if (!FIgnoreErrors)
        throw EQDBException(30450, "Create table '%s.%s' error: '%s'", {DestLabel(), FNewTableName, E.Message()});
      FLog += CreateError(E.Message());
      return false;
    }
    return true;
  }

  std::string CreateError(const std::string& Message) const {
    return plat::Format("Create table '%s.%s' error: '%s'", {DestLabel(), FNewTableName, Message}) + "\r\n";
  }

  // Raises the error, or logs it under IgnoreErrors and answers false.
  bool Refuse(std::int32_t Code, const char* Template, std::initializer_list<plat::TVarRec> Args) {
    if (!FIgnoreErrors) throw EQDBException(Code, Template, Args);
    FLog += plat::Format(Template, Args) + "\r\n";
    return false;
  }

  void CloseNewTable() noexcept {
    try {
      FNewTable->Close();
    } catch (...) {
      // The copy's error is the one passing on.
    }
  }

  TQDBTable& FTable;
  std::string& FLog;
  bool& FContinue;
  std::string FDestFileName;
  bool FIgnoreErrors;
  std::string FNewTableName;
  std::unique_ptr<TQDBDatabase> FDestDatabase;
  std::unique_ptr<TQDBTable> FNewTable;
};

void TQDBTable::CarryAutoincCounters(TQDBTable& Copy) {
  auto& own = dynamic_cast<TQDBLocalCursor&>(*Handle());
  auto& copy = dynamic_cast<TQDBLocalCursor&>(*Copy.Handle());
  const TQDBAdvFieldDefs& layout = RestructureFieldDefs();
  for (std::int32_t target = 0; target < layout.Count(); ++target) {
    const TQDBAdvFieldDef& column = layout.GetFieldDef(target);
    if (!IsAutoincAdvancedFieldType(column.DataType)) continue;
    for (std::int32_t source = 0; source < AdvFieldDefs().Count(); ++source) {
      const TQDBAdvFieldDef& original = AdvFieldDefs().GetFieldDef(source);
      if (original.ObjectID != column.ObjectID || !IsAutoincAdvancedFieldType(original.DataType)) continue;
      copy.RaiseLastAutoincValue(target, own.TableLastAutoincValue(source));
      break;
    }
  }
}

bool TQDBTable::CopyTable(const std::string& NewTableName, std::string& Log, bool& Continue,
                          const std::string& DestDatabaseFileName, const std::string& DestDatabasePassword,
                          bool IgnoreErrors, bool OverwriteExistingTable, bool CopyIndexes, int MinProgress,
                          int MaxProgress, TQDBCopyLosses* Losses) {
  const bool wasActive = Active();
  const plat::TBookmark bookmark = wasActive ? GetBookmark() : plat::TBookmark();
  Close();
  Open();
  bool result = false;
  {
    // The destination table and database go before the after event.
    TTableCopy copy(*this, Log, Continue, DestDatabaseFileName, IgnoreErrors);
    try {
      if (copy.Prepare(NewTableName, DestDatabasePassword)) {
        InternalBeforeCopy(*this);
        result = copy.Run(OverwriteExistingTable, CopyIndexes, MinProgress, MaxProgress, Losses);
      }
    } catch (...) {
      try {
        InternalAfterCopy(*this);
        if (!wasActive) Close();
      } catch (...) {
        // The copy's error is the one passing on.
      }
      throw;
    }
  }
  InternalAfterCopy(*this);
  if (wasActive)
    GotoBookmark(bookmark);
  else
    Close();
  return result;
}

bool TQDBTable::CopyTable(const std::string& NewTableName, const std::string& DestDatabaseFileName,
                          const std::string& DestDatabasePassword) {
  std::string log;
  bool proceed = true;
  return CopyTable(NewTableName, log, proceed, DestDatabaseFileName, DestDatabasePassword, false, false, true, 0, 100);
}

}  // namespace qdb
