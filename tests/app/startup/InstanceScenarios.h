#pragma once
// The second starts, played by child processes of the test program, and the first
// instance, played by the test process itself, of the hand-over tests. The children
// find the instance through the runtime folder they inherit.

#include <QByteArray>
#include <QString>

#include <functional>
#include <string>
#include <vector>

#include "app/startup/HandOverReceiver.h"
#include "app/startup/SingleInstance.h"
#include "tests/support/ChildProcess.h"

namespace larderix::test {

// The running instance in the test process: it holds the lock, listens, and notes
// what it is asked to do. WhileOpening runs inside the opening of each file, as a
// message box would.
class FirstInstance {
public:
  // Takes the lock; listens at once unless told to wait.
  explicit FirstInstance(bool ListenNow = true);
  void Listen();

  std::vector<std::string> Opened;
  int Activations = 0;
  bool InputGuarded = false;
  std::function<void(const std::string& Path)> WhileOpening;

private:
  TSingleInstance FInstance;
  THandOverReceiver FReceiver;
};

// A second start of the program: prints its role ("Listener", "HandedOver", "Alone");
// a listener prints "listening" and then "open <path>" for each file handed to it
// until it has ExpectedFiles of them.
qdb::test::ChildProcess StartSecondInstance(bool SingleInstanceOn, const std::string& Path,
                                            int ConnectAttempts = 600, int ExpectedFiles = 0);

// A program speaking to the socket itself: writes Bytes in pieces of ChunkSize, then
// either waits and prints "answered" or "closed" (how the instance ended the
// connection), or when CloseAfterWriting prints "sent" and goes.
qdb::test::ChildProcess StartRawSender(const QByteArray& Bytes, int ChunkSize, bool CloseAfterWriting = false);

// Connects Count times, closing each connection at once without a word; prints "done".
qdb::test::ChildProcess StartSilentConnections(int Count);

// The next line of the child, serving the test process's events meanwhile.
std::string WaitForLine(qdb::test::ChildProcess& Child);

// Header and body of a hand-over message with any tag and count.
QByteArray RawMessage(std::uint32_t Tag, std::uint32_t ByteCount, const QByteArray& Body);
QByteArray Utf16Le(const QString& Text);

}  // namespace larderix::test
