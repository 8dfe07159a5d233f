#include "app/startup/HandOverReceiver.h"

#include <QLocalSocket>
#include <QTimer>

#include "app/startup/HandOverMessage.h"

namespace larderix {

namespace {

// While the input guard is held, the handed-over file is tried again this often.
constexpr int kInputGuardPollMs = 50;

// One accepted connection, reading its message and answering it. It deletes itself
// once it is done, but never while its file is being opened.
class THandOverConnection : public QObject {
public:
  THandOverConnection(QLocalSocket* Socket, const THandOverReceiver::THandlers& Handlers, QObject* Parent)
      : QObject(Parent), FSocket(Socket), FHandlers(Handlers) {
    FSocket->setParent(this);
    connect(FSocket, &QLocalSocket::readyRead, this, [this] { ReadAvailable(); });
    connect(FSocket, &QLocalSocket::disconnected, this, [this] { Disconnected(); });
    ReadAvailable();
    if (FSocket->state() == QLocalSocket::UnconnectedState) Disconnected();
  }

private:
  void ReadAvailable() {
    if (FBusy || FDone) return;
    FBuffer += FSocket->readAll();
    switch (FReader.Feed(FBuffer)) {
      case THandOverReader::TState::Reading: return;
      case THandOverReader::TState::Complete: FBusy = true; OpenWhenInputFree(); return;
      case THandOverReader::TState::Ignored: Finish(true); return;
      case THandOverReader::TState::TooLong: Finish(false); return;
    }
  }

  void OpenWhenInputFree() {
    if (FHandlers.IsInputGuarded && FHandlers.IsInputGuarded()) {
      QTimer::singleShot(kInputGuardPollMs, this, [this] { OpenWhenInputFree(); });
      return;
    }
    FHandlers.OpenFile(FReader.Path().toStdString());
    Finish(true);
  }

  // Answers (when asked) and closes; a message cut short or too long gets no answer.
  void Finish(bool Answer) {
    if (Answer && FSocket->state() == QLocalSocket::ConnectedState) {
      FSocket->write(&kHandOverAnswer, 1);
      FSocket->flush();
    }
    FBusy = false;
    FDone = true;
    FSocket->disconnectFromServer();
    if (FSocket->state() == QLocalSocket::UnconnectedState) deleteLater();
  }

  void Disconnected() {
    // A sender that went away during the opening changes nothing: the opening ends
    // first. Without a complete message, what came is dropped.
    if (FBusy) return;
    deleteLater();
  }

  QLocalSocket* FSocket;
  const THandOverReceiver::THandlers& FHandlers;
  QByteArray FBuffer;
  THandOverReader FReader;
  bool FBusy = false;
  bool FDone = false;
};

}  // namespace

THandOverReceiver::THandOverReceiver(THandlers Handlers) : FHandlers(std::move(Handlers)) {
  QObject::connect(&FServer, &QLocalServer::newConnection, &FServer, [this] { Accept(); });
}

bool THandOverReceiver::Listen(const QString& SocketPath) {
  QLocalServer::removeServer(SocketPath);
  return FServer.listen(SocketPath);
}

void THandOverReceiver::Accept() {
  while (QLocalSocket* socket = FServer.nextPendingConnection()) {
    if (FHandlers.Activate) FHandlers.Activate();
    new THandOverConnection(socket, FHandlers, &FServer);
  }
}

}  // namespace larderix
