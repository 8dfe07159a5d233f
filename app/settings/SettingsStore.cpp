/*
 * Opens the store anew on each call; the caller owns the object.
 */
#include "app/settings/SettingsStore.h"

namespace larderix {

std::unique_ptr<QSettings> OpenSettingsStore() {
  return std::make_unique<QSettings>(QSettings::IniFormat, QSettings::UserScope, "Velmont soft", "Larderix");
}

}  // namespace larderix
