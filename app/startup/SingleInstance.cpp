/*
 * Settles the role through the instance lock: taking it, at once or between two connection
 * attempts, makes the Listener. Start must come before Listen, which refuses to work unless the
 * lock is held.
 */
#include "app/startup/SingleInstance.h"

#include "app/startup/HandOverReceiver.h"
#include "app/startup/HandOverSender.h"
#include "platform/os/Clock.h"

namespace larderix {

TSingleInstance::TSingleInstance(std::optional<TInstancePlaces> Places, TSingleInstanceOptions Options)
    : FPlaces(std::move(Places)), FOptions(Options) {
  if (FPlaces) FLock = std::make_unique<TInstanceLock>(FPlaces->LockPath);
}

bool TSingleInstance::TryTakeLock() { return FLock && FLock->TryTake(); }

TSingleInstance::TRole TSingleInstance::Start(bool SingleInstanceOn, const QString& FileToHand) {
  if (TryTakeLock()) return TRole::Listener;
  // Without a lock file no holder can be told apart from none: no waiting then.
  if (!SingleInstanceOn || !FLock || !FLock->Opened()) return TRole::Alone;
  const QString socketPath = QString::fromStdString(FPlaces->SocketPath);
  // With the defaults the pauses add up to 600 × 100 ms = 60 s, plus the time the attempts take.
  for (int attempt = 0; attempt < FOptions.ConnectAttempts; ++attempt) {
    if (HandOverToRunningInstance(socketPath, FileToHand)) return TRole::HandedOver;
    if (TryTakeLock()) return TRole::Listener;
    plat::Clock().Sleep(FOptions.RetryPauseMs);
  }
  return TRole::Alone;
}

bool TSingleInstance::Listen(THandOverReceiver& Receiver) {
  // FLock exists only when FPlaces does, so this check also guards the use of FPlaces below.
  if (!FLock || !FLock->Held()) return false;
  return Receiver.Listen(QString::fromStdString(FPlaces->SocketPath));
}

}  // namespace larderix
