#pragma once
// TQDBDatabase: the component that stands for one database of a session: an alias by
// which datasets find it, a file, the settings for opening or creating that file, and
// while it is connected one connection (Handle).
//
// Opening asks, through the engine's user interface unless the component is silent,
// whether to repair a file left open by a crash (a file of an old format is always
// converted after a notice), and for the password of an encrypted file until the right
// one comes or the user cancels. A component may take over the connection of another
// of its session (HandleShared, SetHandle); the owner of a connection closes those
// first when it closes.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/components/sessioncomponents/QDBRepairReport.h"
#include "engine/foundation/protection/QDBCryptoAlgorithm.h"
#include "platform/data/Component.h"

namespace plat {
class TStrings;
}

namespace qdb {

class TQDBDatabaseDataSet;
class TQDBLocalSession;
class TQDBSession;
class TfrmWait;

class TQDBDatabase : public plat::TComponent {
public:
  using TNotifyEvent = std::function<void(TQDBDatabase&)>;
  using TPasswordEvent = std::function<void(TQDBDatabase&, bool& Continue)>;
  using TNeedRepairEvent = std::function<void(TQDBDatabase&, bool& DoRepair)>;
  using TProgressEvent = std::function<void(TQDBDatabase&, int PercentDone, bool& Continue)>;

  // Joins AOwner when it is a session, the default session otherwise.
  explicit TQDBDatabase(plat::TComponent* AOwner = nullptr);
  ~TQDBDatabase() override;

  void Open();
  void Close();
  bool Connected() const { return FHandle != nullptr; }
  void SetConnected(bool Value);

  // "6.20 " in every locale.
  static std::string CurrentVersion();
  // Whether the database file exists.
  bool Exists() const;
  bool InTransaction() const;

  // Operations on the connected database; without a connection "Cannot perform this
  // operation on a closed database". Errors of the connection pass through (20229 for
  // a commit or rollback outside a transaction).
  std::int32_t GetDBFileConnectionsCount();
  // Writes every cached page and syncs the file.
  void FlushBuffers();
  // "Database is already within a transaction" inside one.
  void StartTransaction();
  void Commit(bool DoFlushBuffers);
  void Rollback();
  // Connects for the call when not connected and disconnects again; any error leaves
  // the list as far as it got, without a report.
  void GetTablesList(plat::TStrings& List);
  // Connects when not connected, and stays connected.
  bool TableExists(const std::string& TableName);

  // Whole-database operations (QDBDatabaseFiles.cpp, QDBDatabaseRewrites.cpp and
  // wholedatabase/QDBDatabaseCopy.cpp). Each needs a closed component and leaves it closed.
  // A file is rewritten only by writing the new one beside it (name + ".tmp"), syncing
  // it and renaming it over the old one while the old one is held exclusively.
  //
  // Writes a new database file with the component's settings (a file at that path is
  // replaced unless another connection has it open).
  void CreateDatabase();
  // Deletes or renames the file when it can be held exclusively; otherwise, as on any
  // failure, nothing happens and nothing is reported. The rename never replaces an
  // existing file.
  void DeleteDatabase();
  void RenameDatabase(const std::string& NewDatabaseFileName);
  // Cuts the file after its last used page, holding it exclusively; a file that needs
  // repair is refused (30454).
  void TruncateDatabase();
  // Copies every table into NewDatabaseFileName (a new file; the database's own file
  // by any spelling is refused with 30449); 30456 with the log when it did not succeed.
  bool CompactDatabase(const std::string& NewDatabaseFileName);
  // Compacts the file in place.
  bool CompactDatabase();
  // Repairs in place and returns the log. The damaged file is first copied byte for
  // byte to DatabaseFileName + ".bak" (numbered when taken): put back when the repair
  // fails, kept and named in the log when problems were logged, else deleted.
  std::string RepairDatabase();
  // The same repair, handing back what it lost and the name of the kept file.
  TQDBRepairReport RepairDatabaseWithReport();
  // Repairs into NewDatabaseFileName; the damaged file stays as it was.
  bool RepairDatabase(const std::string& NewDatabaseFileName, std::string& Log);
  // 20274 for a connection limit below 1.
  bool ChangeDatabaseSettings(std::string& Log, bool IgnoreErrors, const std::string& NewPassword,
                              TQDBCryptoAlgorithm NewCryptoAlgorithm, std::int32_t NewPageSize,
                              std::int32_t NewPageCountInExtent, std::int32_t NewMaxConnections);
  // The page size, extent size and connection limit are the file's own.
  std::string ChangePassword(const std::string& NewPassword);
  std::string ChangePassword(const std::string& NewPassword, TQDBCryptoAlgorithm NewCryptoAlgorithm);
  // Writes ExeDbFileName as the stub's bytes followed by the database file's, with the
  // stub's permission bits; a target naming the stub or the database is refused (30455).
  void MakeExecutableDatabase(const std::string& ExeStubFileName, const std::string& ExeDbFileName);

  const std::string& DatabaseName() const { return FDatabaseName; }
  void SetDatabaseName(const std::string& Value);
  const std::string& DatabaseFileName() const { return FDatabaseFileName; }
  void SetDatabaseFileName(const std::string& Value);
  const std::string& SessionName() const { return FSessionName; }
  void SetSessionName(const std::string& Value);
  bool KeepConnection() const { return FKeepConnection; }
  void SetKeepConnection(bool Value);

  TQDBLocalSession* Handle() const { return FHandle; }
  // Adopts a connection of this component's session: "Database handle owned by a
  // different session" for another's.
  void SetHandle(TQDBLocalSession* Value);
  TQDBSession* Session() const { return FSession; }
  // Moves the component into the session named SessionName and activates that session
  // ("Invalid session name '%s'" when none has the name); a dataset of that session
  // takes a database of the default session along this way.
  void MoveToSession(const std::string& SessionName);

  // The datasets that use the database, in the order they joined.
  int DataSetCount() const { return int(FDataSets.size()); }
  TQDBDatabaseDataSet& DataSet(int Index) const { return *FDataSets.at(std::size_t(Index)); }
  void AddDataSet(TQDBDatabaseDataSet& DataSet);
  void RemoveDataSet(TQDBDatabaseDataSet& DataSet);
  // Disconnects every dataset: queries first, then from the last.
  void CloseDataSets();

  // "Duplicate database name '%s'" when another component of the session holds Name
  // (both may when both share handles); an unreferenced temporary one gives it up.
  void ValidateName(const std::string& Name);

  std::string Password;
  TQDBCryptoAlgorithm CryptoAlgorithm = craRijndael_128;
  std::int32_t PageSize = 4096;
  std::int32_t PageCountInExtent = 8;
  std::int32_t MaxConnections = 500;
  bool ReadOnly = false;
  bool Exclusive = false;
  bool MultiUser = false;
  bool HandleShared = false;
  bool SilentMode = false;
  bool DisableTempFiles = false;
  bool Temporary = false;
  std::int32_t RefCount = 0;

  TPasswordEvent OnPassword;
  TNeedRepairEvent OnNeedRepair;
  TNotifyEvent BeforeRepair, AfterRepair, BeforeCompact, AfterCompact, BeforeChangePassword, AfterChangePassword,
      BeforeChangeDatabaseSettings, AfterChangeDatabaseSettings;
  TProgressEvent OnRepairProgress, OnCompactProgress, OnChangePasswordProgress, OnChangeDatabaseSettingsProgress;

private:
  friend class TQDBSession;
  class TDatabaseCopy;
  class TRepairBackup;
  // One operation's family of events and the progress window's text.
  struct TCopyEvents {
    TNotifyEvent TQDBDatabase::*Before;
    TProgressEvent TQDBDatabase::*Progress;
    TNotifyEvent TQDBDatabase::*After;
    const char* WindowText;
    bool ShowAtOnce;
  };
  static const TCopyEvents kRepairEvents, kCompactEvents, kPasswordEvents, kSettingsEvents;
  // The new settings of a copy.
  struct TCopySettings {
    std::string Password;
    TQDBCryptoAlgorithm CryptoAlgorithm;
    std::int32_t PageSize;
    std::int32_t PageCountInExtent;
    std::int32_t MaxConnections;
  };
  TCopySettings CurrentSettings() const;
  // 30449 when NewFileName names the database's own file (another spelling, a link):
  // creating it would replace the source before it is read.
  void CheckNotOwnFile(const std::string& NewFileName) const;
  // 20303 unless the folder of NewFileName has room for Copies times SourceFileName.
  static void CheckRoomFor(const std::string& NewFileName, const std::string& SourceFileName, int Copies);
  // Copies every table into a new file and puts it in ReplaceTarget's place (when one
  // is given) before the database is let go.
  // Report, when given, receives what each table's copy lost.
  bool CopyDatabase(const std::string& NewDatabaseFileName, const std::string& ReplaceTarget, std::string& Log,
                    bool IgnoreErrors, const TCopySettings& Settings, const TCopyEvents& Events,
                    TQDBRepairReport* Report = nullptr);
  // Compaction, repair and the changes into Target through Target + ".tmp".
  bool RewriteInto(const std::string& Target, std::string& Log, bool IgnoreErrors, const TCopySettings& Settings,
                   const TCopyEvents& Events, TQDBRepairReport* Report = nullptr);
  // Before a repair: opens the file's pages exclusively, which plays back the journal
  // of a commit cut off, and closes them. Nothing else is written, so that the damaged
  // file's copy the repair keeps is the file as it was; an open that fails on the
  // damage is left to the repair's own open, which meets it again.
  void PlayBackBeforeRepair();
  void DoBefore(const TCopyEvents& Events);
  void DoProgress(const TCopyEvents& Events, int PercentDone, bool& Continue);
  void DoAfter(const TCopyEvents& Events);
  void CheckWholeDatabaseOperation();
  void CheckDatabaseName() const;
  void JoinSession(bool Activate);
  void CheckDatabaseInactive() const;
  // The connection; "Cannot perform this operation on a closed database" without one.
  TQDBLocalSession& ConnectedHandle() const;
  void CreateHandle();
  void FreeHandle() noexcept;
  bool AcquireSharedHandle();
  bool RequestPassword();
  bool AskRepair();
  bool ConfirmConversion();
  void OpenUnderSessionLock();
  void ConnectHandle();
  // Asks about a file that needs repair; true when it is to be repaired.
  bool RepairWanted();
  void RepairAndReconnect();
  void ReadBackSettings();
  // Closes the components of the session that took this one's connection over.
  void CloseSharers();

  std::vector<TQDBDatabaseDataSet*> FDataSets;  // not owned
  bool FKeepConnection = true;
  bool FAcquiredHandle = false;
  bool FNoRequestAutoRepair = false;
  // Inside RepairDatabase: the file is opened even when it was cut short of its pages.
  bool FRepairing = false;
  bool FDestroying = false;
  TQDBLocalSession* FHandle = nullptr;  // owned unless acquired
  TQDBSession* FSession = nullptr;
  std::string FSessionName;
  std::string FDatabaseName;
  std::string FDatabaseFileName;
  std::unique_ptr<TfrmWait> FfrmWait;
};

}  // namespace qdb
