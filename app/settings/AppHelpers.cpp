#include "app/settings/AppHelpers.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <vector>

namespace larderix {

namespace {

constexpr std::string_view ForbiddenFileNameChars = "\"*/:<>?\\|";

bool IsBlankOrControl(char C) { return static_cast<unsigned char>(C) <= ' '; }

std::string_view Trim(std::string_view Text) {
  while (!Text.empty() && IsBlankOrControl(Text.front())) Text.remove_prefix(1);
  while (!Text.empty() && IsBlankOrControl(Text.back())) Text.remove_suffix(1);
  return Text;
}

// The path without trailing separators; the root stays "/".
std::string WithoutTrailingSeparators(std::string Path) {
  while (Path.size() > 1 && Path.back() == '/') Path.pop_back();
  return Path;
}

std::string HomeFolder() {
  const char* home = std::getenv("HOME");
  if (home && *home) return home;
  // No HOME: the account's home folder, as the shell would take it.
  std::vector<char> buffer(16384);
  passwd entry{};
  passwd* found = nullptr;
  if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found && found->pw_dir)
    return found->pw_dir;
  return "/";
}

}  // namespace

std::string StripFileNameChars(std::string_view Text) {
  std::string result;
  for (char c : Trim(Text))
    if (ForbiddenFileNameChars.find(c) == std::string_view::npos) result += c;
  return result;
}

std::string GetAppDataFolder() {
  const char* configHome = std::getenv("XDG_CONFIG_HOME");
  // The base directory rules ignore a relative value.
  if (configHome && configHome[0] == '/') return WithoutTrailingSeparators(configHome);
  const std::string home = WithoutTrailingSeparators(HomeFolder());
  return (home == "/" ? "" : home) + "/.config";
}

}  // namespace larderix
