/*
 * Registers the slot Open with QDesktopServices for each given scheme; FSchemes keeps the names so
 * that the destructor can withdraw those same handlers.
 */
#include "tests/app/dialogs/UrlCatcher.h"

#include <QDesktopServices>

namespace larderix::test {

TUrlCatcher::TUrlCatcher(std::initializer_list<const char*> Schemes) {
  for (const char* scheme : Schemes) {
    FSchemes << QString::fromLatin1(scheme);
    QDesktopServices::setUrlHandler(FSchemes.back(), this, "Open");
  }
}

TUrlCatcher::~TUrlCatcher() {
  for (const QString& scheme : FSchemes) QDesktopServices::unsetUrlHandler(scheme);
}

}  // namespace larderix::test
