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
#include <string>
#include <vector>

#include "engine/foundation/protection/QDBCryptoAlgorithm.h"
#include "platform/data/Component.h"

namespace plat {
class TStrings;
}

namespace qdb {

class TQDBDatabaseDataSet;
class TQDBLocalSession;
class TQDBSession;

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
  bool FDestroying = false;
  TQDBLocalSession* FHandle = nullptr;  // owned unless acquired
  TQDBSession* FSession = nullptr;
  std::string FSessionName;
  std::string FDatabaseName;
  std::string FDatabaseFileName;
};

// Repairs the database file of the component into a log; until whole-database
// operations exist it raises 30058 "Repairing a database file is not available".
std::string RepairDatabase(TQDBDatabase& Database);

}  // namespace qdb
