#pragma once
// Why the book could not be written, told in the program's words: the cause where the
// error names one (a full disk, a file that cannot be written, a damaged book) and
// what the user can do about it. The engine's message stays for the box's detail.

#include <exception>
#include <string>

namespace larderix {

// "Не удалось сохранить изменения в книге" and the like (Failed) followed by the
// cause of Error and the advice, as one line: "Failed: на диске нет места. Освободите
// место на диске." An error of no known cause gives Failed with a full stop.
std::string FailureWithCause(const std::string& Failed, const std::exception& Error);

}  // namespace larderix
