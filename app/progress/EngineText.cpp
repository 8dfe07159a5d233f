#include "app/progress/EngineText.h"

#include "platform/text/CodePage.h"

namespace larderix {

QString EngineText(const std::string& Ansi) {
  const std::u16string wide = plat::AnsiToWide(Ansi);
  return QString::fromUtf16(wide.data(), static_cast<qsizetype>(wide.size()));
}

std::string ToEngineText(const QString& Text) {
  return plat::WideToAnsi(std::u16string(reinterpret_cast<const char16_t*>(Text.utf16()), Text.size()));
}

}  // namespace larderix
