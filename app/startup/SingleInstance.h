#pragma once
// TSingleInstance: decides at start-up whether this process is the user's running
// instance, hands its file to the running one, or runs on its own.
//
// The holder of the instance lock is the running instance and listens, whatever the
// single-instance option says. A start with the option on that cannot take the lock
// connects to the holder, retrying while the holder lives but does not listen yet,
// hands its file over and ends. When the holder ends meanwhile, the start takes the
// lock itself. When no connection comes about, it starts normally without listening.

#include <cstdint>
#include <memory>
#include <optional>

#include <QString>

#include "app/startup/InstanceLock.h"
#include "app/startup/InstancePlaces.h"

namespace larderix {

class THandOverReceiver;

struct TSingleInstanceOptions {
  // Tries to reach a lock holder that does not listen yet, and the pause between
  // them: a minute, so that a slow first start never makes two instances.
  int ConnectAttempts = 600;
  std::uint32_t RetryPauseMs = 100;
};

class TSingleInstance {
public:
  enum class TRole {
    Listener,    // this process is the running instance: it listens (Listen)
    HandedOver,  // the running instance has the file: this process ends
    Alone,       // a normal start that does not listen
  };

  // Without places (no private folder) every start is alone.
  explicit TSingleInstance(std::optional<TInstancePlaces> Places, TSingleInstanceOptions Options = {});

  // FileToHand: the absolute path of an existing file, or empty for none.
  TRole Start(bool SingleInstanceOn, const QString& FileToHand);

  // Makes Receiver listen on the instance socket; only for the Listener.
  bool Listen(THandOverReceiver& Receiver);

private:
  bool TryTakeLock();

  std::optional<TInstancePlaces> FPlaces;
  TSingleInstanceOptions FOptions;
  std::unique_ptr<TInstanceLock> FLock;
};

}  // namespace larderix
