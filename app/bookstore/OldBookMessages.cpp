/*
 * Builds the conversion messages that carry counts or a file name, by filling the placeholders of
 * fixed texts.
 */
#include "app/bookstore/OldBookMessages.h"

#include "platform/rtl/Format.h"

namespace larderix {

std::string ItemsMissingText(int Expected, int Loaded) {
  return plat::Format("Ожидалось %d элементов, а загружено %d.\rВозможно файл поврежден.", {Expected, Loaded});
}

std::string BodiesLeftEmptyText(const std::string& NamePart, int Count) {
  // Arguments fill the placeholders by position, NamePart first and Count second, so a reworded
  // text must keep that order.
  return plat::Format(
      "Внимание!\rНе все тексты из файла \"%s\" удалось перенести: они сохранены в формате, который эта версия "
      "программы не читает, или повреждены.\rРазделы, рецепты, их названия и оценки перенесены. Элементов, тексты "
      "которых остались пустыми: %d.\rИсходный файл не изменён.",
      {NamePart, Count});
}

}  // namespace larderix
