#include "app/settings/AppHelpers.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <optional>
#include <string>

namespace larderix {
namespace {

TEST(AppHelpersTest, StripFileNameCharsTrimsThenDeletesForbiddenCharacters) {
  struct Case {
    std::string Text;
    std::string Expected;
  };
  const Case cases[] = {
      {"  A/B: c?  ", "AB c"},
      {" \"*/:<>?\\| ", ""},
      {"\tСуп\t", "Суп"},
      {"a\x01" "b", "a\x01" "b"},
      {" ? a", " a"},
      {"Борщ \"Дачный\"", "Борщ Дачный"},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(StripFileNameChars(c.Text), c.Expected) << c.Text;
}

// Sets an environment variable for the life of the object and puts the old value back.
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

private:
  const char* FName;
  std::optional<std::string> FOld;
};

TEST(AppHelpersTest, AppDataFolderIsAnAbsoluteConfigHomeElseHomeConfig) {
  ScopedEnv home("HOME", "/home/cook");
  struct Case {
    const char* ConfigHome;
    std::string Expected;
  };
  const Case cases[] = {
      {"/x/cfg/", "/x/cfg"},
      {"/x/cfg", "/x/cfg"},
      {nullptr, "/home/cook/.config"},
      {"", "/home/cook/.config"},
      {"relative/cfg", "/home/cook/.config"},
  };
  for (const Case& c : cases) {
    ScopedEnv configHome("XDG_CONFIG_HOME", c.ConfigHome);
    EXPECT_EQ(GetAppDataFolder(), c.Expected) << (c.ConfigHome ? c.ConfigHome : "(unset)");
  }
}

}  // namespace
}  // namespace larderix
