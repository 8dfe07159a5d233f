/*
 * Stores UTF-16 text in a fixed-size buffer and converts ANSI text and variants by way of the wide
 * form, so reads meet in AsWideString and writes in SetAsWideString.
 */
#include "platform/data/WideStringField.h"

#include <algorithm>
#include <cstring>

#include "platform/rtl/VariantConvert.h"
#include "platform/text/CodePage.h"

namespace plat {

std::u16string TWideStringField::AsWideString() const {
  TFieldBuffer buffer = NewValueBuffer();
  if (!GetData(buffer.Data())) return {};
  std::u16string text;
  // Stops after Size units even when no zero unit was found, so text that fills the field is read
  // whole.
  for (std::size_t i = 0; i < static_cast<std::size_t>(Size()); ++i) {
    char16_t c;
    std::memcpy(&c, buffer.Data() + 2 * i, 2);
    if (c == 0) break;
    text += c;
  }
  return text;
}

void TWideStringField::SetAsWideString(const std::u16string& Value) {
  TFieldBuffer buffer(static_cast<std::size_t>(DataSize()));
  // Size counts 16-bit units while memcpy counts bytes, hence the doubling: with Size 3 at most 6
  // bytes are copied, and longer text is cut without an error.
  std::memcpy(buffer.Data(), Value.data(), 2 * std::min(Value.size(), static_cast<std::size_t>(Size())));
  SetData(buffer.Data());
}

std::string TWideStringField::AsString() const { return WideToAnsi(AsWideString()); }
void TWideStringField::SetAsString(const std::string& Value) { SetAsWideString(AnsiToWide(Value)); }

void TWideStringField::SetVarValue(const TVariant& Value) { SetAsWideString(VarToWide(Value)); }

}  // namespace plat
