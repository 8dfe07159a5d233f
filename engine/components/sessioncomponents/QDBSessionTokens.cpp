/*
 * Holds the engine token and the current token for the whole process, with one mutex around their
 * use. The lock covers the pointers, not a token's life: whoever frees a session token must also
 * replace it as current.
 */
#include "engine/components/sessioncomponents/QDBSessionTokens.h"

#include <mutex>

#include "engine/foundation/memory/QDBException.h"

namespace qdb {

namespace {
std::mutex tokenLock;
TQDBSessionComponentManager* currentToken = nullptr;
// Kept apart from the current token, so that ending the engine frees its own token
// even while another session's is current.
TQDBSessionComponentManager* engineToken = nullptr;
bool engineInitialized = false;
}  // namespace

void InitEngineToken() {
  std::lock_guard<std::mutex> lock(tokenLock);
  // A repeated call leaves the current token alone, so another session's stays current.
  if (engineInitialized) return;
  engineInitialized = true;
  engineToken = new TQDBSessionComponentManager;
  currentToken = engineToken;
}

void DoneEngineToken() {
  std::lock_guard<std::mutex> lock(tokenLock);
  if (!engineInitialized) return;
  engineInitialized = false;
  // Cleared only when it points to the token about to be freed.
  if (currentToken == engineToken) currentToken = nullptr;
  delete engineToken;
  engineToken = nullptr;
}

TQDBSessionComponentManager* GetEngineToken() {
  std::lock_guard<std::mutex> lock(tokenLock);
  if (!engineInitialized) throw EQDBException(20007, "Database Engine is not initialized");
  return engineToken;
}

TQDBSessionComponentManager* CurrentToken() {
  std::lock_guard<std::mutex> lock(tokenLock);
  return currentToken;
}

void SetCurrentToken(TQDBSessionComponentManager* Token) {
  std::lock_guard<std::mutex> lock(tokenLock);
  currentToken = Token;
}

// The class is empty, yet live objects from new have distinct addresses, which comparison by
// identity needs.
TQDBSessionComponentManager* NewSessionToken() { return new TQDBSessionComponentManager; }

void FreeSessionToken(TQDBSessionComponentManager* Token) { delete Token; }

}  // namespace qdb
