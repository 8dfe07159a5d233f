#pragma once
// Small routines the application's parts share: cleaning a text for use as a file
// name, and naming the current user's folder for application settings.

#include <string>
#include <string_view>

namespace larderix {

// Text (UTF-8) without the characters up to a blank at either end, and without any of
// " * / : < > ? \ | anywhere; every other character, inner control characters too,
// stays. Trimming comes first, so a blank behind a deleted character at the start stays.
std::string StripFileNameChars(std::string_view Text);

// The user's folder for application settings, without a trailing separator:
// $XDG_CONFIG_HOME when it is set and absolute, else $HOME/.config.
std::string GetAppDataFolder();

}  // namespace larderix
