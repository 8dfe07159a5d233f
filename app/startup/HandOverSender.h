#pragma once
// The second start's end of the hand-over (see HandOverMessage.h).

#include <QString>

namespace larderix {

// Connects to the instance listening at SocketPath and hands Path over, then waits,
// however long it takes, for the answer byte that says the instance has opened it
// (or for the connection to end). An empty Path sends nothing: the connection alone
// brings the instance forward. False when no instance accepts the connection.
bool HandOverToRunningInstance(const QString& SocketPath, const QString& Path);

}  // namespace larderix
