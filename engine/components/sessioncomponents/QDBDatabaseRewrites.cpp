// Compaction, repair and the password and settings changes: each copies the database
// into its target + ".tmp" and renames that over the target (CopyDatabase). A repair,
// which writes into the damaged file as it opens its tables, first copies that file
// byte for byte beside it; a rollback journal kept beside the damaged file goes with
// the copy.
#include "engine/components/sessioncomponents/QDBDatabase.h"
#include "engine/components/sessioncomponents/QDBFlagRestore.h"
#include "engine/foundation/memory/QDBException.h"
#include "engine/foundation/memory/QDBOwnErrorCodes.h"
#include "engine/storage/disk/QDBDiskPageManager.h"
#include "engine/storage/disk/QDBRollbackJournal.h"
#include "platform/os/FileHandle.h"
#include "platform/os/FileOperations.h"
#include "platform/os/FileSystemCalls.h"
#include "platform/os/ReplaceFile.h"
#include "platform/rtl/Format.h"

namespace qdb {

namespace {
constexpr const char* kRewriteLogLineBreak = "\r\n";
}  // namespace

// The byte-for-byte copy of a database file taken before an operation that may write
// into it: put back unless the operation settles it otherwise.
class TQDBDatabase::TRepairBackup {
public:
  explicit TRepairBackup(std::string FileName) : FFileName(std::move(FileName)) {
    for (int number = 0;; ++number) {
      FBackupName = FFileName + ".bak" + (number == 0 ? std::string() : std::to_string(number));
      const plat::TSysResult result = plat::CopyFileBytes(FFileName, FBackupName);
      if (result.Ok()) {
        MoveJournal(FFileName, FBackupName);
        return;
      }
      if (result.ErrorCode() != EEXIST)
        throw EQDBException(OwnErrorCode::DatabaseFileCopyFailed, "Cannot copy database file '%s' to '%s': %s",
                            {FFileName, FBackupName, result.ErrorMessage()});
    }
  }
  TRepairBackup(const TRepairBackup&) = delete;
  TRepairBackup& operator=(const TRepairBackup&) = delete;
  ~TRepairBackup() {
    if (!FSettled) PutBack();
  }

  const std::string& BackupName() const { return FBackupName; }
  // The damaged file came with the journal of a commit cut off that could not be played.
  bool HoldsJournal() const { return FJournalMoved; }
  // The file as it was comes back under its name.
  void PutBack() noexcept {
    FSettled = true;
    (void)plat::ReplaceFile(FBackupName, FFileName);
    if (FJournalMoved) MoveJournal(FBackupName, FFileName);
  }
  void Keep() { FSettled = true; }
  void Remove() noexcept {
    FSettled = true;
    (void)plat::FileSystemCalls().Unlink(FBackupName.c_str());
    if (FJournalMoved) (void)plat::FileSystemCalls().Unlink(TQDBRollbackJournal::NameFor(FBackupName).c_str());
  }

private:
  // The journal of a commit cut off that the open did not play stays with the file it
  // belongs to: beside the repaired file it would belong to no commit of it.
  void MoveJournal(const std::string& From, const std::string& To) noexcept {
    FJournalMoved = plat::FileSystemCalls().Rename(TQDBRollbackJournal::NameFor(From).c_str(),
                                                   TQDBRollbackJournal::NameFor(To).c_str()) == 0;
  }

  std::string FFileName;
  std::string FBackupName;
  bool FSettled = false;
  bool FJournalMoved = false;
};

bool TQDBDatabase::RewriteInto(const std::string& Target, std::string& Log, bool IgnoreErrors,
                               const TCopySettings& Settings, const TCopyEvents& Events, TQDBRepairReport* Report) {
  return CopyDatabase(Target + ".tmp", Target, Log, IgnoreErrors, Settings, Events, Report);
}

// Only the file's pages are opened: an open of the database would also give back the
// pages of dead sessions, or the repair's open rebuild what it cannot read, both
// writes into the damaged file before its copy is taken.
void TQDBDatabase::PlayBackBeforeRepair() {
  TQDBDiskPageManager pages;
  bool readOnly = false, repairNeeded = false, multiUser = false;
  try {
    pages.OpenDatabase(FDatabaseFileName, {Password, CryptoAlgorithm}, readOnly, repairNeeded, true, multiUser);
  } catch (const plat::Exception&) {
    // The repair's own open reports what it cannot take.
  }
  pages.CloseDatabase();
}

bool TQDBDatabase::CompactDatabase(const std::string& NewDatabaseFileName) {
  CheckWholeDatabaseOperation();
  CheckNotOwnFile(NewDatabaseFileName);
  Open();
  Close();
  // A file of that name that another connection has open is not replaced under it.
  plat::TFileHandle held;
  const plat::TSysResult taken = held.OpenShared(NewDatabaseFileName, plat::TFileAccess::ReadWrite,
                                                 plat::TFileCreation::OpenExisting, plat::TFileShare::Exclusive);
  if (!taken.Ok() && taken.ErrorCode() != ENOENT)
    throw EQDBException(30449, "Create database error: '%s'",
                        {plat::Format("'%s': %s", {NewDatabaseFileName, taken.ErrorMessage()})});
  std::string log;
  if (!RewriteInto(NewDatabaseFileName, log, false, CurrentSettings(), kCompactEvents))
    throw EQDBException(30456, "Operation %s failed: %s", {std::string("CompactDatabase"), log});
  return true;
}

bool TQDBDatabase::CompactDatabase() {
  CheckWholeDatabaseOperation();
  Open();
  Close();
  std::string log;
  return RewriteInto(FDatabaseFileName, log, false, CurrentSettings(), kCompactEvents);
}

std::string TQDBDatabase::RepairDatabase() { return RepairDatabaseWithReport().Log; }

TQDBRepairReport TQDBDatabase::RepairDatabaseWithReport() {
  CheckWholeDatabaseOperation();
  TFlagRestore noQuestions(FNoRequestAutoRepair, true);
  TFlagRestore repairing(FRepairing, true);
  CheckRoomFor(FDatabaseFileName, FDatabaseFileName, 2);
  // The open plays back the journal of a commit cut off, so the copy kept or put back
  // is the file as its last returned commit left it: taken before, it would be the
  // half-written file, and its journal gone.
  PlayBackBeforeRepair();
  TRepairBackup backup(FDatabaseFileName);
  TQDBRepairReport report;
  std::string& log = report.Log;
  if (!RewriteInto(FDatabaseFileName, log, true, CurrentSettings(), kRepairEvents, &report)) {
    if (log.empty()) log = "Unknown error";
    return report;
  }
  // A commit cut off that its journal could not undo may have left anything in the
  // file: the file is kept with its journal, also when every row came back.
  if (log.empty() && !backup.HoldsJournal()) {
    backup.Remove();
  } else {
    backup.Keep();
    report.KeptFileName = backup.BackupName();
    log += plat::Format("The damaged database file is kept as '%s'.", {backup.BackupName()}) + kRewriteLogLineBreak;
  }
  return report;
}

bool TQDBDatabase::RepairDatabase(const std::string& NewDatabaseFileName, std::string& Log) {
  CheckWholeDatabaseOperation();
  CheckNotOwnFile(NewDatabaseFileName);
  TFlagRestore noQuestions(FNoRequestAutoRepair, true);
  TFlagRestore repairing(FRepairing, true);
  CheckRoomFor(FDatabaseFileName, FDatabaseFileName, 1);
  CheckRoomFor(NewDatabaseFileName, FDatabaseFileName, 1);
  // The journal of a commit cut off is played back first, as in the repair in place.
  PlayBackBeforeRepair();
  // The damaged file comes back as it was: the repaired one is another file.
  TRepairBackup backup(FDatabaseFileName);
  return RewriteInto(NewDatabaseFileName, Log, true, CurrentSettings(), kRepairEvents);
}

bool TQDBDatabase::ChangeDatabaseSettings(std::string& Log, bool IgnoreErrors, const std::string& NewPassword,
                                          TQDBCryptoAlgorithm NewCryptoAlgorithm, std::int32_t NewPageSize,
                                          std::int32_t NewPageCountInExtent, std::int32_t NewMaxConnections) {
  CheckWholeDatabaseOperation();
  if (NewMaxConnections <= 0) throw EQDBException(20274, "MaxConnections value must be positive ( >= 0)");
  Open();
  Close();
  const TCopySettings settings{NewPassword, NewCryptoAlgorithm, NewPageSize, NewPageCountInExtent, NewMaxConnections};
  bool result = false;
  if (IgnoreErrors) {
    // Opening damaged tables to copy what can be read writes into the file.
    CheckRoomFor(FDatabaseFileName, FDatabaseFileName, 2);
    TRepairBackup backup(FDatabaseFileName);
    result = RewriteInto(FDatabaseFileName, Log, true, settings, kSettingsEvents);
    if (result && Log.empty()) backup.Remove();
    if (result && !Log.empty()) {
      backup.Keep();
      Log += plat::Format("The original database file is kept as '%s'.", {backup.BackupName()}) + kRewriteLogLineBreak;
    }
  } else {
    result = RewriteInto(FDatabaseFileName, Log, false, settings, kSettingsEvents);
  }
  if (result) {
    Password = NewPassword;
    CryptoAlgorithm = NewCryptoAlgorithm;
  }
  return result;
}

std::string TQDBDatabase::ChangePassword(const std::string& NewPassword) {
  return ChangePassword(NewPassword, CryptoAlgorithm);
}

std::string TQDBDatabase::ChangePassword(const std::string& NewPassword, TQDBCryptoAlgorithm NewCryptoAlgorithm) {
  CheckWholeDatabaseOperation();
  // The open reads the file's own page size, extent size and connection limit.
  Open();
  Close();
  TCopySettings settings = CurrentSettings();
  settings.Password = NewPassword;
  settings.CryptoAlgorithm = NewCryptoAlgorithm;
  std::string log;
  if (RewriteInto(FDatabaseFileName, log, false, settings, kPasswordEvents)) {
    Password = NewPassword;
    CryptoAlgorithm = NewCryptoAlgorithm;
  }
  return log;
}

}  // namespace qdb
