#pragma once
// Session tokens: a TQDBSessionComponentManager has no data and serves only as the
// identity of an active session; tokens compare by identity. CurrentToken holds the
// token of the current session; while the engine is initialised it starts as the
// engine token, the default session's. A connection carries its session's token.

namespace qdb {

class TQDBSessionComponentManager {};

// Not initialised: marks the engine initialised and makes the engine token current.
void InitEngineToken();
// Initialised: marks it not initialised and frees the engine token.
void DoneEngineToken();
// The engine token; 20007 "Database Engine is not initialized" while the
// engine is not initialised.
TQDBSessionComponentManager* GetEngineToken();
TQDBSessionComponentManager* CurrentToken();
void SetCurrentToken(TQDBSessionComponentManager* Token);
// A token of a session that is not the default one; the session frees it.
TQDBSessionComponentManager* NewSessionToken();
void FreeSessionToken(TQDBSessionComponentManager* Token);

}  // namespace qdb
