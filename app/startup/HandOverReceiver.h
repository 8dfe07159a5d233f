#pragma once
// THandOverReceiver: the running instance's end of the hand-over. It listens on the
// instance socket; each connection brings the window forward, and a message on it
// (see HandOverMessage.h) names a file to open. Every connection reads into a buffer
// of its own without blocking, so that a message box shown while one file opens,
// whose loop serves the other connections meanwhile, mixes no two messages. The file
// is opened only while no long operation holds the input guard; the sender gets its
// answer byte once opening returned.

#include <functional>
#include <string>

#include <QLocalServer>
#include <QString>

namespace larderix {

class THandOverReceiver {
public:
  struct THandlers {
    // Restores, raises and activates the main window.
    std::function<void()> Activate;
    // Opens the handed-over file (UTF-8 path).
    std::function<void(const std::string& Path)> OpenFile;
    // True while a long operation refuses input: the file waits until it ends.
    std::function<bool()> IsInputGuarded;
  };

  explicit THandOverReceiver(THandlers Handlers);
  THandOverReceiver(const THandOverReceiver&) = delete;
  THandOverReceiver& operator=(const THandOverReceiver&) = delete;

  // Removes a socket that an ended instance left at SocketPath and listens there.
  // Only the holder of the instance lock may call it. False when listening failed.
  bool Listen(const QString& SocketPath);

private:
  void Accept();

  THandlers FHandlers;
  QLocalServer FServer;
};

}  // namespace larderix
