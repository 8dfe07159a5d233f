// TQDBDatabase::CopyDatabase, the one worker of compaction, repair and the password and
// settings changes; it sits above both the database component and the table component
// whose copy it runs. It holds the database exclusively, creates the new file, copies
// every table into it through the table component and, when the copy is to replace a
// file, puts it in that file's place before the database is let go, so that no other
// connection can write into the old file meanwhile.
#include <sys/stat.h>

#include <map>
#include <memory>
#include <optional>

#include "engine/components/sessioncomponents/QDBCopyLosses.h"
#include "engine/components/sessioncomponents/QDBDatabase.h"
#include "engine/components/sessioncomponents/QDBFlagRestore.h"
#include "engine/components/sessions/QDBLocalSession.h"
#include "engine/components/table/QDBTable.h"
#include "engine/components/userinterface/QDBUserInterface.h"
#include "engine/components/userinterface/QDBWaitForm.h"
#include "engine/components/wholedatabase/QDBTableCopyPlan.h"
#include "engine/foundation/formats/QDBGUIDName.h"
#include "engine/foundation/memory/QDBException.h"
#include "engine/storage/file/QDBUnplacedFile.h"
#include "engine/storage/tables/QDBDatabaseData.h"
#include "platform/os/FileOperations.h"
#include "platform/os/FileSystemCalls.h"
#include "platform/os/ReplaceFile.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/StringList.h"

namespace qdb {

const TQDBDatabase::TCopyEvents TQDBDatabase::kRepairEvents = {
    &TQDBDatabase::BeforeRepair, &TQDBDatabase::OnRepairProgress, &TQDBDatabase::AfterRepair,
    "Repairing Database...", true};
const TQDBDatabase::TCopyEvents TQDBDatabase::kCompactEvents = {
    &TQDBDatabase::BeforeCompact, &TQDBDatabase::OnCompactProgress, &TQDBDatabase::AfterCompact,
    "Compacting Database...", false};
const TQDBDatabase::TCopyEvents TQDBDatabase::kPasswordEvents = {
    &TQDBDatabase::BeforeChangePassword, &TQDBDatabase::OnChangePasswordProgress, &TQDBDatabase::AfterChangePassword,
    "Changing Database Password...", false};
const TQDBDatabase::TCopyEvents TQDBDatabase::kSettingsEvents = {
    &TQDBDatabase::BeforeChangeDatabaseSettings, &TQDBDatabase::OnChangeDatabaseSettingsProgress,
    &TQDBDatabase::AfterChangeDatabaseSettings, "Changing Database Settings...", false};

void TQDBDatabase::DoBefore(const TCopyEvents& Events) {
  if (const TNotifyEvent& handler = this->*Events.Before) return handler(*this);
  if (SilentMode) return;
  FfrmWait = std::make_unique<TfrmWait>();
  FfrmWait->SetPosition(0);
  FfrmWait->Show(Events.WindowText);
  if (Events.ShowAtOnce) FfrmWait->ProcessMessages();
}

void TQDBDatabase::DoProgress(const TCopyEvents& Events, int PercentDone, bool& Continue) {
  if (const TProgressEvent& handler = this->*Events.Progress) return handler(*this, PercentDone, Continue);
  if (!FfrmWait) return;
  FfrmWait->SetPosition(PercentDone);
  FfrmWait->ProcessMessages();
  Continue = !FfrmWait->Terminated;
}

void TQDBDatabase::DoAfter(const TCopyEvents& Events) {
  if (const TNotifyEvent& handler = this->*Events.After) return handler(*this);
  if (!FfrmWait) return;
  FfrmWait->Close();
  FfrmWait.reset();
}

void TQDBDatabase::CheckNotOwnFile(const std::string& NewFileName) const {
  bool same = false;
  if (plat::SameFile(NewFileName, FDatabaseFileName, same).Ok() && same)
    throw EQDBException(30449, "Create database error: '%s'",
                        {plat::Format("'%s' is the database file itself", {NewFileName})});
}

void TQDBDatabase::CheckRoomFor(const std::string& NewFileName, const std::string& SourceFileName, int Copies) {
  std::int64_t freeBytes = 0;
  struct stat source {};
  // A source that cannot be examined is left to the open to report.
  if (plat::FileSystemCalls().Stat(SourceFileName.c_str(), &source) != 0) return;
  if (plat::FreeBytesInFolderOf(NewFileName, freeBytes).Ok() && std::int64_t(source.st_size) * Copies <= freeBytes)
    return;
  throw EQDBException(20303,
                      "There is not enough free space on drive to perform required operation with the database file.");
}

TQDBDatabase::TCopySettings TQDBDatabase::CurrentSettings() const {
  return {Password, CryptoAlgorithm, PageSize, PageCountInExtent, MaxConnections};
}

// One run of CopyDatabase: the new file, made by this run and removed by it on failure.
class TQDBDatabase::TDatabaseCopy {
public:
  TDatabaseCopy(TQDBDatabase& Source, std::string NewFileName, std::string& Log, bool IgnoreErrors,
                TQDBRepairReport* Report)
      : FSource(Source), FNewFileName(std::move(NewFileName)), FLog(Log), FIgnoreErrors(IgnoreErrors), FReport(Report) {}
  TDatabaseCopy(const TDatabaseCopy&) = delete;
  TDatabaseCopy& operator=(const TDatabaseCopy&) = delete;
  ~TDatabaseCopy() {
    FTarget.reset();
    if (!FDone) RemoveNewFile();
  }

  // Whether the folder of the new file has room for a copy of Copies times the file.
  void CheckFreeSpace(int Copies) const { CheckRoomFor(FNewFileName, FSource.DatabaseFileName(), Copies); }

  // False when the new file could not be made under IgnoreErrors.
  bool CreateTarget(const TCopySettings& Settings) {
    FTarget = std::make_unique<TQDBDatabase>();
    try {
      FTarget->SetSessionName(FSource.SessionName());
      FTarget->SetDatabaseName(MakeGUIDName("TempDatabase"));
      FTarget->SetDatabaseFileName(FNewFileName);
      FTarget->Password = Settings.Password;
      FTarget->CryptoAlgorithm = Settings.CryptoAlgorithm;
      FTarget->PageSize = Settings.PageSize;
      FTarget->PageCountInExtent = Settings.PageCountInExtent;
      FTarget->MaxConnections = Settings.MaxConnections;
      FTarget->SilentMode = true;
      FTarget->CreateDatabase();
      RememberNewFile();
      FTarget->Open();
    } catch (const plat::Exception& E) {
      FLog = plat::Format("Create database error: '%s'", {E.Message()});
      if (!FIgnoreErrors) throw EQDBException(30449, "Create database error: '%s'", {E.Message()});
      return false;
    }
    return true;
  }

  // False when the user stopped the copy.
  bool CopyTables(const std::string& Password, const TCopyEvents& Events) {
    plat::TStringList names;
    // An unreadable table list must fail the copy, never give an empty database.
    FSource.FHandle->GetTablesList(names);
    if (FIgnoreErrors)
      for (const std::string& note : FSource.FHandle->DatabaseData()->RepairNotes()) FLog += note + "\r\n";
    const TQDBTableCopyPlan plan =
        FIgnoreErrors ? TQDBTableCopyPlan::ForRepair(names, [this](const std::string& Name) { return ReadForRepair(Name); })
                      : TQDBTableCopyPlan::EveryTable(names);
    for (const std::string& line : plan.LogLines()) FLog += line + "\r\n";
    bool proceed = true;
    const int count = int(plan.Steps().size());
    for (int i = 0; i < count && proceed; ++i) {
      const TQDBTableCopyPlan::TStep& step = plan.Steps()[std::size_t(i)];
      try {
        TQDBTable table;
        OpenSourceTable(table, step.Source);
        table.OnCopyProgress = [&](plat::TComponent&, int PercentDone, bool& Continue) {
          FSource.DoProgress(Events, PercentDone, Continue);
        };
        table.BeforeCopy = [](TQDBDataSet&) {};
        table.AfterCopy = [](TQDBDataSet&) {};
        TQDBCopyLosses losses;
        losses.Records = FRecordsLost[step.Source];
        table.CopyTable(step.Target, FLog, proceed, FNewFileName, Password, FIgnoreErrors, false, true,
                        i * 100 / count, (i + 1) * 100 / count, &losses);
        LogLosses(step.Target, losses);
      } catch (const plat::Exception& E) {
        const std::string problem =
            plat::Format("Problem occured while copying table '%s': '%s'", {step.Target, E.Message()});
        if (!FIgnoreErrors)
          throw EQDBException(20199, "Problem occured while copying table '%s': '%s'", {step.Target, E.Message()});
        FLog += problem + "\r\n";
        if (FReport) FReport->TablesLost.push_back(step.Target);
      }
    }
    return proceed;
  }

  // Closes the new file and cuts it after its last used page.
  void FinishTarget() {
    FTarget->Close();
    try {
      FTarget->TruncateDatabase();
    } catch (const EQDBException& E) {
      // A table whose copy failed under IgnoreErrors may have failed in the new file
      // itself (a full disk): the logged problems say why it is unusable.
      if (FLog.empty()) throw;
      throw EQDBException(E.NativeError, "%s after: %s", {E.Message(), FLog});
    }
    FTarget.reset();
  }

  // Puts the new file in Target's place; from here it is no longer this run's to remove.
  void ReplaceInto(const std::string& Target) {
    const plat::TSysResult result = plat::ReplaceFile(FNewFileName, Target);
    if (!result.Ok())
      throw EQDBException(30361, "Cannot create file: '%s' Error code: %d. ErrorMessage: %s",
                          {Target, result.ErrorCode(), result.ErrorMessage()});
    FDone = true;
  }

  void Keep() { FDone = true; }

private:
  // A table of the source, checked by an open and closed again; under IgnoreErrors
  // first opened for repair, which rebuilds what it can (the records it could not find
  // again are kept for the table's account): whether it found damage.
  bool OpenSourceTable(TQDBTable& Table, const std::string& Name) {
    Table.SetSessionName(FSource.SessionName());
    Table.SetDatabaseName(FSource.DatabaseName());
    Table.SetTableName(Name);
    TQDBTable::TRepairResult repair;
    if (FIgnoreErrors) repair = Table.RepairTable();
    if (!repair.Damage.empty())
      FLog += plat::Format("Damaged table '%s' is rebuilt: '%s'", {Name, repair.Damage}) + "\r\n";
    if (repair.RecordsUncertain)
      FLog += plat::Format("Table '%s': its records were found on pages whose free-space maps could not be read, and "
                           "are uncertain: a record deleted before may have come back",
                           {Name}) +
              "\r\n";
    FRecordsLost[Name] += repair.RecordsLost;
    Table.Open();
    Table.Close();
    return !repair.Damage.empty();
  }

  // One line for a table whose copy left out records or values that could not be read.
  void LogLosses(const std::string& Table, const TQDBCopyLosses& Losses) {
    if (!Losses.Any()) return;
    if (FReport) FReport->Losses[Table] = Losses;
    FLog += plat::Format("Table '%s': %d records and %d BLOB values could not be read",
                         {Table, Losses.Records, Losses.BLOBValues}) +
            "\r\n";
  }

  TQDBTableCopyPlan::TTableState ReadForRepair(const std::string& Name) {
    TQDBTableCopyPlan::TTableState state;
    try {
      TQDBTable table;
      state.Damaged = OpenSourceTable(table, Name);
      table.Open();
      state.Rows = table.RecordCount();
      table.Close();
    } catch (const plat::Exception&) {
      state.Damaged = true;
    }
    return state;
  }

  void RememberNewFile() {
    struct stat made {};
    if (plat::FileSystemCalls().Stat(FNewFileName.c_str(), &made) != 0) return;
    FMadeDevice = made.st_dev;
    FMadeInode = made.st_ino;
    FMade = true;
  }

  // Removes the new file only while its name still stands for the file this run made.
  void RemoveNewFile() noexcept {
    struct stat now {};
    if (!FMade || plat::FileSystemCalls().Stat(FNewFileName.c_str(), &now) != 0) return;
    if (now.st_dev == FMadeDevice && now.st_ino == FMadeInode) (void)plat::FileSystemCalls().Unlink(FNewFileName.c_str());
  }

  TQDBDatabase& FSource;
  std::string FNewFileName;
  std::string& FLog;
  bool FIgnoreErrors;
  TQDBRepairReport* FReport;
  std::unique_ptr<TQDBDatabase> FTarget;
  // Per source table, the records its repair open found on no readable page.
  std::map<std::string, std::int64_t> FRecordsLost;
  bool FMade = false;
  bool FDone = false;
  dev_t FMadeDevice = 0;
  ino_t FMadeInode = 0;
};

bool TQDBDatabase::CopyDatabase(const std::string& NewDatabaseFileName, const std::string& ReplaceTarget,
                                std::string& Log, bool IgnoreErrors, const TCopySettings& Settings,
                                const TCopyEvents& Events, TQDBRepairReport* Report) {
  CheckWholeDatabaseOperation();
  Log.clear();
  TFlagRestore exclusive(Exclusive, Exclusive);
  TFlagRestore silent(SilentMode, SilentMode);
  DoBefore(Events);
  bool result = false;
  try {
    // A new file that is to replace another is synced once, whole, as it takes its
    // place; its tables are filled in batches.
    std::optional<TQDBUnplacedFile> unplaced;
    if (!ReplaceTarget.empty()) unplaced.emplace(NewDatabaseFileName);
    TDatabaseCopy copy(*this, NewDatabaseFileName, Log, IgnoreErrors, Report);
    CheckNotOwnFile(NewDatabaseFileName);
    copy.CheckFreeSpace(1);
    // The source is held exclusively before the new file is made and until it has
    // taken its place.
    Exclusive = true;
    {
      TFlagRestore quiet(SilentMode, true);
      Open();
    }
    try {
      FHandle->SetSuppressDBHeaderErrors(true);
      if (copy.CreateTarget(Settings) && copy.CopyTables(Settings.Password, Events)) {
        bool proceed = true;
        DoProgress(Events, 100, proceed);
        copy.FinishTarget();
        result = IgnoreErrors || Log.empty();
        if (result && ReplaceTarget.empty()) copy.Keep();
        if (result && !ReplaceTarget.empty()) copy.ReplaceInto(ReplaceTarget);
      }
    } catch (...) {
      Close();
      throw;
    }
    Close();
  } catch (...) {
    DoAfter(Events);
    throw;
  }
  DoAfter(Events);
  return result;
}

}  // namespace qdb
