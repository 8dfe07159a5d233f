#pragma once
// The component layer's start and end. InitializeEngine makes the process list of
// databases with the in-memory database "MEMORY" first and the temporary database
// "TEMP" second, registers the list and the local cursor with the storage engine,
// clears the design-time flag and makes the session list with the default session
// "Default" and the list of wide-string cells; FinalizeEngine frees the sessions, last
// to first, then every database of the list, takes the registrations back, frees the
// cells, and then reports 20017 when a cursor still had an in-memory table open. Calls nest: only the first start and the last end act.

namespace qdb {

void InitializeEngine();
void FinalizeEngine();

}  // namespace qdb
