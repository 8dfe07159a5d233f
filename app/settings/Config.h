#pragma once
// TConfig: the application's settings: the background colour of the composed view,
// the open-last and single-instance options, the eight element styles of a recipe and
// the recent files. They live in the settings file "<program>.ini", beside the program
// when such a file is there, else in the user's folder "<settings folder>/Larderix/".
// Settings of older versions, kept in the settings store, are carried into a new
// settings file once.
//
// Sections are a group, a blank and a subgroup ("Options ", "Viewer StyleTitle") in
// the settings file, and group, backslash, subgroup in the store.

#include <memory>
#include <string>

#include "app/settings/IniFile.h"
#include "app/settings/ItemStyle.h"
#include "app/settings/RegIniFile.h"
#include "platform/richtext/RVColor.h"

namespace larderix {

class TConfig {
public:
  // Chooses the settings file for the program at ExecutablePath, and when no file is
  // there makes one from the store's settings. A file that cannot be written then is
  // reported on standard error; the program goes on with the store's settings (Load
  // takes them while no file stands at the path), and the next Save writes the file.
  // The fields hold no defaults until Load.
  explicit TConfig(const std::string& ExecutablePath);
  TConfig(const TConfig&) = delete;
  TConfig& operator=(const TConfig&) = delete;

  // Every field but RecentFiles and LastFolder to its default.
  void CreateDefConfig();
  // LoadIni, or while no settings file exists, the store's settings (LoadReg).
  void Load();
  // The defaults, then every key the settings file holds.
  void LoadIni();
  void Save() { SaveIni(); }
  // Writes every setting into the settings file in one replacement; raises
  // EIniFileException when it cannot.
  void SaveIni();
  // The defaults, then every key the store holds.
  void LoadReg();
  // Writes every setting into the store (the program itself never does).
  void SaveReg();
  // LoadReg, then SaveIni.
  void MigrateRegistryToIni();

  std::unique_ptr<TRegIniFile> RegIniFile;
  std::unique_ptr<TIniFile> IniFile;
  plat::TColor BackGround = 0;
  bool isLoadLast = false;
  bool isSingleInstance = false;
  TItemStyle stTitle;
  TItemStyle stDescr;
  TItemStyle stStructHdr;
  TItemStyle stStruct;
  TItemStyle stCookHdr;
  TItemStyle stCook;
  TItemStyle stCommentHdr;
  TItemStyle stComment;
  // The recent files as a string list's delimited text.
  std::string RecentFiles;
  // The folder of the file last chosen in a file dialog, where the next one opens;
  // empty for none. Kept in the settings file only, like the recent files.
  std::string LastFolder;
};

// The program's one settings object, made and loaded first thing at start-up.
extern std::unique_ptr<TConfig> Config;

// The settings file of the program at ExecutablePath: "<name>.ini" beside it when
// that file exists, else in "<GetAppDataFolder()>/Larderix/".
std::string SettingsFileName(const std::string& ExecutablePath);

}  // namespace larderix
