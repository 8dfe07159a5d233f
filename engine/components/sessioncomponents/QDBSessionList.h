#pragma once
// TQDBSessionList: every session of the process, in creation order; the first one
// added is the default session. Its own lock guards every walk of the list; the
// process-wide SessionLock, taken before it when both are held, serialises the work
// of sessions on their databases and the automatic session numbers.

#include <mutex>
#include <string>
#include <vector>

#include "platform/rtl/StringList.h"

namespace qdb {

class TQDBSession;

class TQDBSessionList {
public:
  TQDBSessionList() = default;
  TQDBSessionList(const TQDBSessionList&) = delete;
  TQDBSessionList& operator=(const TQDBSessionList&) = delete;
  // Frees every session, last to first.
  ~TQDBSessionList();

  // Appends the session; the first ever added becomes the default session.
  void AddSession(TQDBSession& Session);
  void RemoveSession(TQDBSession& Session);
  int Count();
  // The session whose token is current, or nullptr; setting makes its token current.
  TQDBSession* CurrentSession();
  void SetCurrentSession(TQDBSession& Session);
  // "" gives the default session; otherwise the first of that name, ASCII letters
  // compared regardless of case; nullptr when none.
  TQDBSession* FindSession(const std::string& SessionName);
  // FindSession, or 20002 "Invalid session name '%s'".
  TQDBSession& SessionByName(const std::string& SessionName);
  void GetSessionNames(plat::TStrings& List);
  // The session of that name, made (without owner) when there is none, and active.
  TQDBSession& OpenSession(const std::string& SessionName);
  // Frees every session, last to first.
  void FreeAllSessions();

  TQDBSession* DefaultSession() const { return FDefaultSession; }
  // The lowest automatic session number free, taken; and given back.
  int TakeSessionNumber();
  void ReleaseSessionNumber(int Number);

private:
  std::recursive_mutex FLock;
  std::vector<TQDBSession*> FSessions;  // owned: freed by FreeAllSessions, or leave as they are freed
  std::vector<bool> FSessionNumbers;
  TQDBSession* FDefaultSession = nullptr;
  bool FHadSession = false;
};

// The process's session list and default session while the engine is initialised;
// 20007 "Database Engine is not initialized" otherwise.
TQDBSessionList& SessionList();
bool SessionListExists();
TQDBSession& DefaultSession();
// Makes the list the process's (nullptr: none).
void SetSessionList(TQDBSessionList* List);
// The process-wide lock of sessions; the same thread may take it again.
std::recursive_mutex& SessionLock();

}  // namespace qdb
