/*
 * Checks two helpers with tables of inputs and results: one cleans text for use as a file name,
 * the other finds the per-user settings folder from the environment.
 */
#include "app/settings/AppHelpers.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/app/settings/ScopedEnv.h"

namespace larderix {
namespace {

using test::ScopedEnv;

TEST(AppHelpersTest, StripFileNameCharsTrimsThenDeletesForbiddenCharacters) {
  struct Case {
    std::string Text;
    std::string Expected;
  };
  // Trimming comes first and is not repeated: " ? a" becomes "? a", and deleting the question mark
  // leaves " a". The split literal keeps "b" out of the hex escape.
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
    // A null value stands for an unset variable, and must lead to the same folder as an empty or
    // relative one.
    ScopedEnv configHome("XDG_CONFIG_HOME", c.ConfigHome);
    EXPECT_EQ(GetAppDataFolder(), c.Expected) << (c.ConfigHome ? c.ConfigHome : "(unset)");
  }
}

}  // namespace
}  // namespace larderix
