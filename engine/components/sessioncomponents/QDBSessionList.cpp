/*
 * Keeps the process's sessions, picks the default one and hands out the numbers behind automatic
 * names. Sessions register and unregister themselves, so deleting one is enough to take it off the
 * list. Which session is current is not stored here: it is found by matching session handles
 * against the current token. SessionList and DefaultSession go through a process-wide pointer and
 * throw until it is set.
 */
#include "engine/components/sessioncomponents/QDBSessionList.h"

#include <algorithm>
#include <memory>

#include "engine/components/sessioncomponents/AsciiNames.h"
#include "engine/components/sessioncomponents/QDBSession.h"
#include "engine/components/sessioncomponents/QDBSessionTokens.h"
#include "engine/foundation/memory/QDBException.h"

namespace qdb {

namespace {

// Recursive because LockSession holds it while activating the session, and activation takes it
// again.
std::recursive_mutex sessionLock;
TQDBSessionList* processSessionList = nullptr;

}  // namespace

TQDBSessionList::~TQDBSessionList() { FreeAllSessions(); }

void TQDBSessionList::AddSession(TQDBSession& Session) {
  std::lock_guard<std::recursive_mutex> lock(FLock);
  // The flag outlives the default session: once that one is removed, no later session takes its
  // place.
  if (!FHadSession) {
    FHadSession = true;
    Session.FDefault = true;
    FDefaultSession = &Session;
  }
  FSessions.push_back(&Session);
}

void TQDBSessionList::RemoveSession(TQDBSession& Session) {
  std::lock_guard<std::recursive_mutex> lock(FLock);
  std::erase(FSessions, &Session);
  if (FDefaultSession == &Session) FDefaultSession = nullptr;
}

int TQDBSessionList::Count() {
  std::lock_guard<std::recursive_mutex> lock(FLock);
  return int(FSessions.size());
}

TQDBSession* TQDBSessionList::CurrentSession() {
  std::lock_guard<std::recursive_mutex> lock(FLock);
  TQDBSessionComponentManager* token = CurrentToken();
  // An inactive session has a null handle, so without the null test it would match when no token
  // is current.
  for (TQDBSession* session : FSessions)
    if (session->FHandle != nullptr && session->FHandle == token) return session;
  return nullptr;
}

void TQDBSessionList::SetCurrentSession(TQDBSession& Session) { SetCurrentToken(Session.FHandle); }

TQDBSession* TQDBSessionList::FindSession(const std::string& SessionName) {
  if (SessionName.empty()) return FDefaultSession;
  std::lock_guard<std::recursive_mutex> lock(FLock);
  for (TQDBSession* session : FSessions)
    if (SameAsciiName(session->SessionName(), SessionName)) return session;
  return nullptr;
}

TQDBSession& TQDBSessionList::SessionByName(const std::string& SessionName) {
  TQDBSession* session = FindSession(SessionName);
  if (session == nullptr) throw EQDBException(20002, "Invalid session name '%s'", {SessionName});
  return *session;
}

void TQDBSessionList::GetSessionNames(plat::TStrings& List) {
  std::lock_guard<std::recursive_mutex> lock(FLock);
  List.BeginUpdate();
  List.Clear();
  for (TQDBSession* session : FSessions) List.Add(session->SessionName());
  List.EndUpdate();
}

TQDBSession& TQDBSessionList::OpenSession(const std::string& SessionName) {
  TQDBSession* session = FindSession(SessionName);
  if (session == nullptr) {
    // The constructor registers the session. Until the name is accepted the unique_ptr owns it, so
    // a refused name frees it; if activation fails later, the session stays listed, inactive.
    auto made = std::make_unique<TQDBSession>();
    made->SetSessionName(SessionName);
    session = made.release();  // the list owns it from now on
  }
  session->SetActive(true);
  return *session;
}

// A session's destructor calls RemoveSession through SessionList(), so this must still be the
// process's list, and the same thread takes FLock again.
void TQDBSessionList::FreeAllSessions() {
  std::lock_guard<std::recursive_mutex> lock(FLock);
  // Each session leaves the list as it is freed.
  while (!FSessions.empty()) delete FSessions.back();
}

int TQDBSessionList::TakeSessionNumber() {
  std::lock_guard<std::recursive_mutex> lock(sessionLock);
  const auto free = std::find(FSessionNumbers.begin(), FSessionNumbers.end(), false);
  // Numbers start at 0: with {true, false, true} the result is 1; with three taken it is 3 and the
  // vector grows. The index is worked out first because push_back can invalidate the iterator.
  const int number = int(free - FSessionNumbers.begin());
  if (free == FSessionNumbers.end())
    FSessionNumbers.push_back(true);
  else
    *free = true;
  return number;
}

void TQDBSessionList::ReleaseSessionNumber(int Number) {
  std::lock_guard<std::recursive_mutex> lock(sessionLock);
  // The slot is cleared, not erased, so the numbers of other sessions keep their positions.
  if (Number >= 0 && Number < int(FSessionNumbers.size())) FSessionNumbers[std::size_t(Number)] = false;
}

TQDBSessionList& SessionList() {
  if (processSessionList == nullptr) throw EQDBException(20007, "Database Engine is not initialized");
  return *processSessionList;
}

bool SessionListExists() { return processSessionList != nullptr; }

TQDBSession& DefaultSession() {
  TQDBSession* session = SessionList().DefaultSession();
  if (session == nullptr) throw EQDBException(20007, "Database Engine is not initialized");
  return *session;
}

// The list is not owned: replacing the pointer frees nothing.
void SetSessionList(TQDBSessionList* List) { processSessionList = List; }

std::recursive_mutex& SessionLock() { return sessionLock; }

}  // namespace qdb
