#pragma once
// TSysResult: the outcome of a system call, kept with its cause so that the caller can
// put the system's own code and text into its error message.

#include <string>

namespace plat {

// The system's message text for an errno value ("No space left on device").
std::string SysErrorMessage(int ErrorCode);

class [[nodiscard]] TSysResult {
public:
  TSysResult() = default;
  explicit TSysResult(int ErrorCode) : FErrorCode(ErrorCode) {}

  bool Ok() const { return FErrorCode == 0; }
  // 0 on success, else the errno value the call failed with.
  int ErrorCode() const { return FErrorCode; }
  std::string ErrorMessage() const { return SysErrorMessage(FErrorCode); }

private:
  int FErrorCode = 0;
};

}  // namespace plat
