/*
 * Starts the program as a QProcess and polls it until its ready line or its end. Both waits
 * alternate a look at the child that does not block with a short turn of the test's own event
 * loop.
 */
#include "tests/app/mainwindow/LarderixChild.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QThread>

namespace larderix::test {
namespace {

constexpr int kWaitLimitMs = 60000;

void ServeEventsFor(int Milliseconds) {
  QCoreApplication::processEvents(QEventLoop::AllEvents, Milliseconds);
  // processEvents returns at once when nothing is pending, so the sleep keeps the polling loops
  // from spinning.
  QThread::msleep(2);
}

}  // namespace

LarderixChild::LarderixChild(const std::vector<std::string>& Arguments,
                             const std::map<std::string, std::string>& Environment, const std::string& WorkingFolder) {
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
  environment.insert(QStringLiteral("LARDERIX_READY_FD"), QStringLiteral("1"));
  // Applied last, so that a caller's entry can override or remove the two set above.
  for (const auto& [name, value] : Environment) {
    if (value.empty())
      environment.remove(QString::fromStdString(name));
    else
      environment.insert(QString::fromStdString(name), QString::fromStdString(value));
  }
  FProcess.setProcessEnvironment(environment);
  if (!WorkingFolder.empty()) FProcess.setWorkingDirectory(QString::fromStdString(WorkingFolder));
  QStringList arguments;
  for (const std::string& argument : Arguments) arguments << QString::fromStdString(argument);
  FProcess.start(QStringLiteral(LARDERIX_PROGRAM), arguments);
  FProcess.waitForStarted();
}

LarderixChild::~LarderixChild() {
  if (!Running()) return;
  FProcess.kill();
  FProcess.waitForFinished();
}

std::optional<int> LarderixChild::WaitReady() {
  const QDeadlineTimer deadline(kWaitLimitMs);
  while (!deadline.hasExpired()) {
    if (FProcess.canReadLine()) {
      const QByteArray line = FProcess.readLine().trimmed();
      // Other lines are passed over; "ready 120" gives 120, the six characters of "ready " being
      // cut off.
      if (line.startsWith("ready ")) return line.mid(6).toInt();
    }
    // An ended child may have left lines unread, so these are used up before giving up.
    if (!Running() && !FProcess.canReadLine()) return std::nullopt;
    FProcess.waitForReadyRead(0);
    ServeEventsFor(5);
  }
  return std::nullopt;
}

int LarderixChild::WaitExit() {
  const QDeadlineTimer deadline(kWaitLimitMs);
  while (Running() && !deadline.hasExpired()) {
    FProcess.waitForFinished(0);
    ServeEventsFor(5);
  }
  // A child past the limit gives -1, one that crashed 128.
  if (Running()) {
    FProcess.kill();
    FProcess.waitForFinished();
    return -1;
  }
  return FProcess.exitStatus() == QProcess::NormalExit ? FProcess.exitCode() : 128;
}

}  // namespace larderix::test
