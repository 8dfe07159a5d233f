/*
 * Passes a path to the listening instance over a local socket, blocking at each step; only the
 * connecting has a time limit.
 */
#include "app/startup/HandOverSender.h"

#include <QLocalSocket>

#include "app/startup/HandOverMessage.h"

namespace larderix {

namespace {

constexpr int kConnectTimeoutMs = 5000;

void WaitForAnswer(QLocalSocket& Socket) {
  // Bytes already received end the wait at once, and so does a closed connection.
  while (Socket.bytesAvailable() == 0 && Socket.state() == QLocalSocket::ConnectedState)
    Socket.waitForReadyRead(-1);
}

}  // namespace

bool HandOverToRunningInstance(const QString& SocketPath, const QString& Path) {
  QLocalSocket socket;
  socket.connectToServer(SocketPath);
  if (!socket.waitForConnected(kConnectTimeoutMs)) return false;
  if (!Path.isEmpty()) {
    socket.write(EncodeHandOver(Path));
    // One wait may cover only part of the message, so it repeats until nothing is left or a wait
    // fails.
    while (socket.bytesToWrite() > 0 && socket.waitForBytesWritten(-1)) {
    }
    WaitForAnswer(socket);
  }
  socket.disconnectFromServer();
  return true;
}

}  // namespace larderix
