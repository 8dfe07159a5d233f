#include "app/progress/EngineText.h"

#include "platform/text/CodePage.h"

namespace larderix {

// Each byte is one character of the engine's single-byte page, put straight into the
// string: no wide copy between.
QString EngineText(const std::string& Ansi) {
  const plat::CodePage& page = plat::CodePage::Engine();
  QString text(static_cast<qsizetype>(Ansi.size()), Qt::Uninitialized);
  QChar* out = text.data();
  for (const char byte : Ansi) *out++ = QChar(page.ToWide(static_cast<unsigned char>(byte)));
  return text;
}

std::string ToEngineText(const QString& Text) {
  return plat::WideToAnsi(std::u16string(reinterpret_cast<const char16_t*>(Text.utf16()), Text.size()));
}

}  // namespace larderix
