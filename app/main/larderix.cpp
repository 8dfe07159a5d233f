// The program larderix: the cookbook editor.

#include <unistd.h>

#include <cstdio>
#include <exception>

#include <QApplication>

#include "app/startup/LarderixProgram.h"
#include "app/startup/ReadyLine.h"

namespace {

// Until the application is made, Qt's messages are about the window system; a fatal
// one means no display could be opened, and Qt would abort with a page of advice.
void StartupMessages(QtMsgType Type, const QMessageLogContext&, const QString&) {
  if (Type != QtFatalMsg) return;
  std::fputs("larderix: no display to show the window on (set DISPLAY or WAYLAND_DISPLAY)\n", stderr);
  _exit(1);
}

}  // namespace

int main(int argc, char** argv) {
  larderix::TReadyLine ready;
  const QtMessageHandler previousHandler = qInstallMessageHandler(StartupMessages);
  QApplication application(argc, argv);
  qInstallMessageHandler(previousHandler);

  try {
    larderix::TLarderixProgram program(QApplication::arguments().mid(1),
                                       QCoreApplication::applicationFilePath().toStdString());
    if (!program.Start(ready)) return 0;
    return QApplication::exec();
  } catch (const std::exception& error) {
    std::fprintf(stderr, "larderix: %s\n", error.what());
    return 1;
  }
}
