/*
 * Turns a caught exception into one line for the user, testing for a system error number first,
 * then for damage to the book, and otherwise naming only the failed action.
 */
#include "app/bookwindow/BookFailure.h"

#include <cerrno>

#include "app/bookwindow/BookRepair.h"
#include "engine/foundation/memory/QDBSystemError.h"
#include "platform/os/WriteFailureReason.h"

namespace larderix {

std::string FailureWithCause(const std::string& Failed, const std::exception& Error) {
  // The pointer form of dynamic_cast gives null for an exception from outside the engine instead
  // of throwing.
  const auto* engineError = dynamic_cast<const qdb::EQDBException*>(&Error);
  if (!engineError) return Failed + ".";
  const auto* systemCause = dynamic_cast<const qdb::EQDBSystemError*>(&Error);
  const int systemError = systemCause ? systemCause->SystemError : 0;
  // Must precede the general test below, which would also match these two codes. An exhausted disk
  // quota counts as a full disk.
  if (systemError == ENOSPC || systemError == EDQUOT)
    return Failed + ": на диске нет места. Освободите место на диске.";
  if (systemError != 0)
    return Failed + ": файл книги не удается записать (" + plat::WriteFailureReason(systemError) +
           "). Проверьте, что диск доступен и запись на него разрешена.";
  if (IsBookDamage(*engineError))
    return Failed + ": книга повреждена. Закройте книгу и откройте ее снова: программа предложит восстановить ее.";
  return Failed + ".";
}

}  // namespace larderix
