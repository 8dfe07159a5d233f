#pragma once
// LocalHttpServer: an HTTP server on 127.0.0.1 inside the test process, served by the
// event loop the client runs while it waits. Each request's head is logged; the
// answer for a path is the raw bytes the test gave, or none at all (a stalled server)
// for a path it did not give. A client that opens with a TLS handshake is hung up on.

#include <map>
#include <string>
#include <vector>

#include <QByteArray>
#include <QTcpServer>
#include <QTcpSocket>

namespace qdb::test {

class LocalHttpServer {
public:
  LocalHttpServer() {
    FServer.listen(QHostAddress::LocalHost);
    QObject::connect(&FServer, &QTcpServer::newConnection, [this] {
      while (QTcpSocket* socket = FServer.nextPendingConnection()) {
        ++Connections;
        QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket] { Read(*socket); });
      }
    });
  }

  std::string Url(const std::string& Path, const std::string& Scheme = "http") const {
    return Scheme + "://127.0.0.1:" + std::to_string(FServer.serverPort()) + Path;
  }
  // Answers Path with Response, written as it stands; the connection is then closed.
  void Answer(const std::string& Path, QByteArray Response) { FAnswers[Path] = std::move(Response); }

  // The head of every request, in arrival order.
  std::vector<std::string> Requests;
  int Connections = 0;

private:
  void Read(QTcpSocket& Socket) {
    QByteArray& pending = FPending[&Socket];
    pending += Socket.readAll();
    // A TLS handshake record: the server speaks no TLS and hangs up, so that the
    // client's handshake fails at once rather than at its time limit.
    if (pending.startsWith('\x16')) {
      Socket.disconnectFromHost();
      return;
    }
    const qsizetype end = pending.indexOf("\r\n\r\n");
    if (end < 0) return;
    const std::string head = pending.left(end).toStdString();
    Requests.push_back(head);
    const std::string path = head.substr(head.find(' ') + 1, head.find(' ', head.find(' ') + 1) - head.find(' ') - 1);
    const auto answer = FAnswers.find(path);
    if (answer == FAnswers.end()) return;  // stalled
    Socket.write(answer->second);
    Socket.disconnectFromHost();
  }

  QTcpServer FServer;
  std::map<std::string, QByteArray> FAnswers;
  std::map<const QTcpSocket*, QByteArray> FPending;
};

// A whole answer with a status line, extra header lines and a body, its length
// declared unless Declared is false (then the closed connection ends it).
inline QByteArray HttpAnswer(const std::string& Status, const std::string& Headers, const QByteArray& Body,
                             bool Declared = true) {
  QByteArray answer = QByteArray::fromStdString("HTTP/1.1 " + Status + "\r\n" + Headers);
  if (Declared) answer += "Content-Length: " + QByteArray::number(Body.size()) + "\r\n";
  answer += "Connection: close\r\n\r\n";
  return answer + Body;
}

}  // namespace qdb::test
