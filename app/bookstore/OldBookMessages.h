#pragma once
// What the conversion of an old book says when a file cannot be read whole, as texts
// and as the exceptions that carry them. "\r" starts a new line in a message box.

#include <string>

#include "platform/rtl/Exception.h"
#include "platform/rtl/Stream.h"

namespace larderix {

inline constexpr const char* UnknownFormatText = "Неизвестный формат файла";
inline constexpr const char* UnknownVersionText = "Неизвестная версия файла";
inline constexpr const char* OldBookReadErrorText = "Ошибка чтения файла.\rВозможно файл был поврежден.";

// A file that ends, or announces more than it holds, inside a field: the read error of
// the file stream, shown in the error box with OldBookReadErrorText.
class EOldBookReadError : public plat::EReadError {
public:
  EOldBookReadError() : plat::EReadError(OldBookReadErrorText) {}
};

// The file ended after Loaded of the Expected items.
std::string ItemsMissingText(int Expected, int Loaded);

// The warning after a conversion that left Count items with a body that held bytes
// empty; NamePart is the old file's name without its folder.
std::string BodiesLeftEmptyText(const std::string& NamePart, int Count);

}  // namespace larderix
