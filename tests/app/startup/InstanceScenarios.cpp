/*
 * Plays both sides of a hand-over over the instance's local socket. The test process holds a
 * FirstInstance, while the Start functions launch child processes whose scenarios connect to it.
 * Parameters travel as strings that a scenario reads back by position, so both ends must keep the
 * same order. Results come back as lines on the child's standard output, flushed by std::endl and
 * collected by WaitForLine.
 */
#include "tests/app/startup/InstanceScenarios.h"

#include <signal.h>

#include <QCoreApplication>
#include <QLocalSocket>
#include <QTest>
#include <QtEndian>
#include <gtest/gtest.h>
#include <iostream>
#include <thread>

#include "app/startup/InstancePlaces.h"

namespace larderix::test {

namespace {

using qdb::test::ChildProcess;

std::string RoleName(TSingleInstance::TRole Role) {
  switch (Role) {
    case TSingleInstance::TRole::Listener: return "Listener";
    case TSingleInstance::TRole::HandedOver: return "HandedOver";
    case TSingleInstance::TRole::Alone: return "Alone";
  }
  return "?";
}

// Dereferences the optional unchecked, so the inherited environment must yield usable places.
QString SocketPath() { return QString::fromStdString(CurrentUserInstancePlaces()->SocketPath); }

// A child makes its own Qt application: its scenario runs before the tests' one.
struct ChildApplication {
  // QCoreApplication keeps references to these, so they are declared before it and outlive it. The
  // name's 15 characters and its terminator fill the 16 bytes.
  int Argc = 1;
  char Name[16] = "app_tests_child";
  char* Argv[2] = {Name, nullptr};
  QCoreApplication Application{Argc, Argv};
};

}  // namespace

// Start has to win the listener role before Listen can serve the receiver. The callbacks capture
// this, so the object must stay at its address while it listens.
FirstInstance::FirstInstance(bool ListenNow)
    : FInstance(CurrentUserInstancePlaces()),
      FReceiver({[this] { ++Activations; },
                 [this](const std::string& Path) {
                   // Noted before the callback runs, so WhileOpening already finds its own path in
                   // Opened.
                   Opened.push_back(Path);
                   if (WhileOpening) WhileOpening(Path);
                 },
                 [this] { return InputGuarded; }}) {
  EXPECT_EQ(FInstance.Start(true, {}), TSingleInstance::TRole::Listener);
  if (ListenNow) Listen();
}

void FirstInstance::Listen() { EXPECT_TRUE(FInstance.Listen(FReceiver)); }

// qWaitFor keeps the event loop turning between polls; a blocking read would stop the instance in
// this process from answering the very child being waited for. After 60 seconds the test fails and
// gets a placeholder text instead of an empty optional.
std::string WaitForLine(ChildProcess& Child) {
  std::optional<std::string> line;
  if (!QTest::qWaitFor([&] { return (line = Child.TryReadLine()).has_value(); }, 60000)) {
    ADD_FAILURE() << "child wrote no line in time";
    return "<timeout>";
  }
  return *line;
}

// Writes one UTF-16 code unit as two bytes, low byte first, with no terminator: "A" becomes 41 00,
// and a character outside the basic plane takes four bytes.
QByteArray Utf16Le(const QString& Text) {
  QByteArray bytes;
  for (QChar c : Text) {
    char pair[2];
    qToLittleEndian<std::uint16_t>(c.unicode(), pair);
    bytes.append(pair, 2);
  }
  return bytes;
}

// ByteCount is not compared with the size of Body, so a test can announce more or less than it
// sends. Tag 1 with count 4 gives the header 01 00 00 00 04 00 00 00.
QByteArray RawMessage(std::uint32_t Tag, std::uint32_t ByteCount, const QByteArray& Body) {
  char header[8];
  qToLittleEndian<std::uint32_t>(Tag, header);
  qToLittleEndian<std::uint32_t>(ByteCount, header + 4);
  return QByteArray(header, 8) + Body;
}

ChildProcess StartSecondInstance(bool SingleInstanceOn, const std::string& Path, int ConnectAttempts,
                                 int ExpectedFiles) {
  return ChildProcess::Start("SecondInstance", {SingleInstanceOn ? "on" : "off", Path, std::to_string(ConnectAttempts),
                                                std::to_string(ExpectedFiles)});
}

ChildProcess StartRawSender(const QByteArray& Bytes, int ChunkSize, bool CloseAfterWriting) {
  ChildProcess child = ChildProcess::Start("RawSender", {std::to_string(ChunkSize), CloseAfterWriting ? "close" : "wait"});
  // Through the pipe: a long message would not fit into one argument.
  child.WriteLine(Bytes.toHex().toStdString());
  return child;
}

ChildProcess StartSilentConnections(int Count) {
  return ChildProcess::Start("SilentConnections", {std::to_string(Count)});
}

// A start that does not become the listener ends after printing its role. "listening" is printed
// after Listen has succeeded, so a parent that reads it can begin handing over files.
QDB_CHILD_SCENARIO(SecondInstance) {
  ChildApplication child;
  TSingleInstance instance(CurrentUserInstancePlaces(), {std::stoi(args[2]), 10});
  const TSingleInstance::TRole role = instance.Start(args[0] == "on", QString::fromStdString(args[1]));
  std::cout << RoleName(role) << std::endl;
  if (role != TSingleInstance::TRole::Listener) return 0;
  const int expected = std::stoi(args[3]);
  int opened = 0;
  THandOverReceiver receiver({{},
                              [&](const std::string& Path) {
                                std::cout << "open " << Path << std::endl;
                                if (++opened == expected) QCoreApplication::quit();
                              },
                              {}});
  if (!instance.Listen(receiver)) return 1;
  std::cout << "listening" << std::endl;
  // Quitting happens in the open callback, so with no expected files nothing would end the loop.
  if (expected > 0) QCoreApplication::exec();
  return 0;
}

QDB_CHILD_SCENARIO(RawSender) {
  // The instance may close a connection it drops while the rest is still being sent.
  signal(SIGPIPE, SIG_IGN);
  ChildApplication child;
  std::string hex;
  std::getline(std::cin, hex);
  const QByteArray bytes = QByteArray::fromHex(QByteArray::fromStdString(hex));
  const int chunk = std::stoi(args[0]);
  QLocalSocket socket;
  socket.connectToServer(SocketPath());
  if (!socket.waitForConnected(10000)) return 1;
  // The chunk size must be positive or the loop would not advance. Ten bytes in chunks of 4 go out
  // as 4, 4 and 2, since mid stops at the end.
  for (qsizetype at = 0; at < bytes.size() && socket.state() == QLocalSocket::ConnectedState; at += chunk) {
    socket.write(bytes.mid(at, chunk));
    socket.waitForBytesWritten(10000);
    // Pieces that arrive apart, each read on its own by the instance.
    if (chunk < bytes.size()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  if (args[1] == "close") {
    std::cout << "sent" << std::endl;
    return 0;
  }
  while (socket.bytesAvailable() == 0 && socket.state() == QLocalSocket::ConnectedState) socket.waitForReadyRead(-1);
  // A single waiting byte counts as the answer; a connection that ended with nothing to read is
  // reported as closed.
  std::cout << (socket.bytesAvailable() == 1 ? "answered" : "closed") << std::endl;
  return 0;
}

QDB_CHILD_SCENARIO(SilentConnections) {
  ChildApplication child;
  // The socket lives for one round, so the connections come one after another and not together.
  for (int i = 0; i < std::stoi(args[0]); ++i) {
    QLocalSocket socket;
    socket.connectToServer(SocketPath());
    if (!socket.waitForConnected(10000)) return 1;
    socket.disconnectFromServer();
  }
  std::cout << "done" << std::endl;
  return 0;
}

}  // namespace larderix::test
