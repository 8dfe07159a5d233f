#pragma once
// ScopedEnv: sets (or, with nullptr, removes) an environment variable for the life of
// the object and puts the old value back.

#include <stdlib.h>

#include <optional>
#include <string>

namespace larderix::test {

class ScopedEnv {
public:
  ScopedEnv(const char* Name, const char* Value) : FName(Name) {
    if (const char* old = getenv(Name)) FOld = old;
    if (Value) setenv(Name, Value, 1);
    else unsetenv(Name);
  }
  ~ScopedEnv() {
    if (FOld) setenv(FName, FOld->c_str(), 1);
    else unsetenv(FName);
  }
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
  const char* FName;
  std::optional<std::string> FOld;
};

}  // namespace larderix::test
