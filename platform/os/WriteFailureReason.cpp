/*
 * Turns errno values into short Russian phrases through one switch, where several codes may share
 * a phrase.
 */
#include "platform/os/WriteFailureReason.h"

#include <cerrno>

#include "platform/os/SysResult.h"

namespace plat {

std::string WriteFailureReason(int ErrorCode) {
  switch (ErrorCode) {
    case ENOSPC:
    case EDQUOT: return "на диске нет места";
    case EACCES:
    case EPERM: return "нет прав на запись";
    case EROFS: return "диск доступен только для чтения";
    case ENOENT:
    case ENOTDIR: return "папка не найдена";
    case EIO: return "ошибка чтения или записи диска";
    case EFBIG: return "файл слишком велик для этого диска";
    case ENAMETOOLONG: return "слишком длинное имя файла";
    // Other codes, 0 included, keep the system's own text in brackets, so that the cause is not
    // lost.
    default: return "ошибка записи (" + SysErrorMessage(ErrorCode) + ")";
  }
}

}  // namespace plat
