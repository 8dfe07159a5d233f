#include "app/settings/Config.h"

#include <algorithm>
#include <filesystem>
#include <iostream>

#include <QString>

#include "app/settings/AppHelpers.h"
#include "app/settings/MemIniFile.h"
#include "platform/os/SysResult.h"
#include "platform/rtl/StringList.h"

namespace larderix {

std::unique_ptr<TConfig> Config;

namespace {

using plat::TFontInfo;
using plat::TParaInfo;
using plat::TRVAlignment;

constexpr char OptionsGroup[] = "Options";
constexpr char ViewerGroup[] = "Viewer";
constexpr char FilesKey[] = "Files";
constexpr char LastFolderKey[] = "LastFolder";

// A section of the settings file or of the store, from a group and a subgroup.
using TSectionName = std::string (*)(const std::string& Group, const std::string& Subgroup);

std::string IniSection(const std::string& Group, const std::string& Subgroup) { return Group + " " + Subgroup; }
std::string StoreSection(const std::string& Group, const std::string& Subgroup) { return Group + "\\" + Subgroup; }

// What CreateDefConfig gives an element style beyond the font "Verdana" and the
// character set 204; the rest keeps a new style's values.
struct TStyleDefaults {
  int Size;
  plat::TColor Color;
  plat::TFontStyles FontStyle;
  TRVAlignment Alignment;
  int LeftIndent;
  int RightIndent;
  int SpaceBefore;
};

struct TElementStyle {
  const char* Subgroup;
  TItemStyle TConfig::*Style;
  TStyleDefaults Defaults;
};

constexpr plat::TColor HeadingColor = 0x3399;
constexpr plat::TColor DescriptionColor = 0x21A4;
constexpr TStyleDefaults HeadingDefaults{14, HeadingColor, 0, TRVAlignment::rvaLeft, 10, 20, 10};

// In the order they are read and written.
const TElementStyle ElementStyles[] = {
    {"StyleTitle", &TConfig::stTitle, {20, HeadingColor, 0, TRVAlignment::rvaCenter, 20, 20, 0}},
    {"StyleDescr", &TConfig::stDescr, {10, DescriptionColor, 0, TRVAlignment::rvaCenter, 20, 20, 0}},
    {"StyleStructHdr", &TConfig::stStructHdr, HeadingDefaults},
    {"StyleStruct", &TConfig::stStruct, {10, plat::clBlack, plat::fsBold, TRVAlignment::rvaLeft, 20, 20, 0}},
    {"StyleCookHdr", &TConfig::stCookHdr, HeadingDefaults},
    {"StyleCook", &TConfig::stCook, {10, plat::clBlack, 0, TRVAlignment::rvaJustify, 20, 20, 0}},
    {"StyleCommentHdr", &TConfig::stCommentHdr, HeadingDefaults},
    {"StyleComment", &TConfig::stComment, {10, plat::clBlack, 0, TRVAlignment::rvaJustify, 20, 20, 0}},
};

constexpr plat::TColor DefaultBackGround = 0xD4F0FA;
constexpr int MaxAlignment = static_cast<int>(TRVAlignment::rvaJustify);

std::string ToUtf8(const std::u16string& Text) { return QString::fromStdU16String(Text).toUtf8().toStdString(); }
// Bytes that are not UTF-8 become replacement characters.
std::u16string FromUtf8(const std::string& Text) { return QString::fromUtf8(Text).toStdU16String(); }

// "Style", "CharSet" and "Align" are stored as integers and taken back as their
// lowest byte.
std::uint8_t LowestByte(int Value) { return static_cast<std::uint8_t>(Value & 0xFF); }

// In place: whoever holds the style's objects keeps them.
void ResetItemStyle(TItemStyle& Style, const TStyleDefaults& Defaults) {
  TFontInfo& font = *Style.Font;
  font = TFontInfo();
  font.Unicode = true;
  font.FontName = u"Verdana";
  font.CharSet = 204;
  font.Size = Defaults.Size;
  font.Color = Defaults.Color;
  font.Style = Defaults.FontStyle;
  TParaInfo& para = *Style.Para;
  para = TParaInfo();
  para.Alignment = Defaults.Alignment;
  para.LeftIndent = Defaults.LeftIndent;
  para.RightIndent = Defaults.RightIndent;
  para.SpaceBefore = Defaults.SpaceBefore;
}

// Every key read with the style's current value as its default. Font style bits
// beyond the four known ones are dropped, and an alignment beyond justified keeps the
// current one: neither stands for anything.
void ReadItemStyle(const TCustomIniFile& Store, const std::string& Section, TItemStyle& Style) {
  TFontInfo& font = *Style.Font;
  font.FontName = FromUtf8(Store.ReadString(Section, "FontName", ToUtf8(font.FontName)));
  font.Size = Store.ReadInteger(Section, "Size", font.Size);
  font.Color = Store.ReadInteger(Section, "Color", font.Color);
  font.Style = LowestByte(Store.ReadInteger(Section, "Style", font.Style)) & plat::AllFontStyles;
  font.CharSet = LowestByte(Store.ReadInteger(Section, "CharSet", font.CharSet));
  TParaInfo& para = *Style.Para;
  const int alignment = LowestByte(Store.ReadInteger(Section, "Align", static_cast<int>(para.Alignment)));
  if (alignment <= MaxAlignment) para.Alignment = static_cast<TRVAlignment>(alignment);
  para.FirstIndent = Store.ReadInteger(Section, "FirstIndent", para.FirstIndent);
  para.LeftIndent = Store.ReadInteger(Section, "LeftIndent", para.LeftIndent);
  para.RightIndent = Store.ReadInteger(Section, "RightIndent", para.RightIndent);
  para.SpaceBefore = Store.ReadInteger(Section, "SpaceBefore", para.SpaceBefore);
  para.SpaceAfter = Store.ReadInteger(Section, "SpaceAfter", para.SpaceAfter);
  para.LineSpacing = Store.ReadInteger(Section, "LineSpacing", para.LineSpacing);
}

void WriteItemStyle(TCustomIniFile& Store, const std::string& Section, const TItemStyle& Style) {
  const TFontInfo& font = *Style.Font;
  Store.WriteString(Section, "FontName", ToUtf8(font.FontName));
  Store.WriteInteger(Section, "Size", font.Size);
  Store.WriteInteger(Section, "Color", font.Color);
  Store.WriteInteger(Section, "Style", font.Style);
  Store.WriteInteger(Section, "CharSet", font.CharSet);
  const TParaInfo& para = *Style.Para;
  Store.WriteInteger(Section, "Align", static_cast<int>(para.Alignment));
  Store.WriteInteger(Section, "FirstIndent", para.FirstIndent);
  Store.WriteInteger(Section, "LeftIndent", para.LeftIndent);
  Store.WriteInteger(Section, "RightIndent", para.RightIndent);
  Store.WriteInteger(Section, "SpaceBefore", para.SpaceBefore);
  Store.WriteInteger(Section, "SpaceAfter", para.SpaceAfter);
  Store.WriteInteger(Section, "LineSpacing", para.LineSpacing);
}

// The settings that both stores keep alike, after the recent files: the two options,
// the background colour and the element styles, each key read with the field's
// current value as its default.
void ReadOptionsAndStyles(TConfig& Settings, const TCustomIniFile& Store, TSectionName Section) {
  const std::string options = Section(OptionsGroup, "");
  Settings.isLoadLast = Store.ReadBool(options, "LoadLast", Settings.isLoadLast);
  Settings.isSingleInstance = Store.ReadBool(options, "SingleInstance", Settings.isSingleInstance);
  Settings.BackGround = Store.ReadInteger(Section(ViewerGroup, ""), "BgColor", Settings.BackGround);
  for (const TElementStyle& element : ElementStyles)
    ReadItemStyle(Store, Section(ViewerGroup, element.Subgroup), Settings.*element.Style);
}

void WriteOptionsAndStyles(const TConfig& Settings, TCustomIniFile& Store, TSectionName Section) {
  const std::string options = Section(OptionsGroup, "");
  Store.WriteBool(options, "LoadLast", Settings.isLoadLast);
  Store.WriteBool(options, "SingleInstance", Settings.isSingleInstance);
  Store.WriteInteger(Section(ViewerGroup, ""), "BgColor", Settings.BackGround);
  for (const TElementStyle& element : ElementStyles)
    WriteItemStyle(Store, Section(ViewerGroup, element.Subgroup), Settings.*element.Style);
}

// The store keeps the recent files one per line; the settings object as delimited text.
std::string LinesToDelimited(const std::string& Lines) {
  plat::TStringList list;
  list.SetText(Lines);
  return list.DelimitedText();
}

std::string DelimitedToLines(const std::string& Delimited) {
  plat::TStringList list;
  list.SetDelimitedText(Delimited);
  return list.Text();
}

bool SettingsFileExists(const std::string& FileName) {
  std::error_code error;
  return std::filesystem::is_regular_file(FileName, error);
}

}  // namespace

std::string SettingsFileName(const std::string& ExecutablePath) {
  // Absolute, so that an error names the file whatever the current folder.
  std::error_code ignored;
  const std::filesystem::path program = std::filesystem::absolute(ExecutablePath, ignored);
  const std::string name = std::filesystem::path(program.filename()).replace_extension(".ini").string();
  const std::string beside = (program.parent_path() / name).string();
  if (SettingsFileExists(beside)) return beside;
  return GetAppDataFolder() + "/Larderix/" + name;
}

TConfig::TConfig(const std::string& ExecutablePath) {
  const std::string fileName = SettingsFileName(ExecutablePath);
  std::error_code ignored;  // a folder that cannot be made shows when the file is written
  std::filesystem::create_directories(std::filesystem::path(fileName).parent_path(), ignored);
  RegIniFile = std::make_unique<TRegIniFile>();
  IniFile = std::make_unique<TIniFile>(fileName);
  for (const TElementStyle& element : ElementStyles) InitItemStyle(this->*element.Style);
  if (SettingsFileExists(fileName)) return;
  try {
    MigrateRegistryToIni();
  } catch (const EIniFileException& e) {
    std::cerr << e.Message() << ": " << plat::SysErrorMessage(e.ErrorCode) << std::endl;
    // Drops the writes the failed file kept, so that they never mix with a file that
    // another start writes meanwhile.
    IniFile = std::make_unique<TIniFile>(fileName);
  }
}

void TConfig::CreateDefConfig() {
  BackGround = DefaultBackGround;
  isLoadLast = true;
  isSingleInstance = true;
  for (const TElementStyle& element : ElementStyles) ResetItemStyle(this->*element.Style, element.Defaults);
}

void TConfig::Load() {
  if (SettingsFileExists(IniFile->FileName())) LoadIni();
  else LoadReg();
}

void TConfig::LoadIni() {
  CreateDefConfig();
  const TMemIniFile ini(IniFile->CurrentDocument());
  const std::string options = IniSection(OptionsGroup, "");
  // A damaged count cannot make more entries than the section has keys.
  const int count = std::clamp(ini.ReadInteger(options, FilesKey, 0), 0, ini.KeyCount(options));
  plat::TStringList files;
  std::string previous;
  for (int i = 0; i < count; ++i) {
    previous = ini.ReadString(options, FilesKey + std::to_string(i), previous);
    files.Add(previous);
  }
  RecentFiles = files.DelimitedText();
  LastFolder = ini.ReadString(options, LastFolderKey, "");
  ReadOptionsAndStyles(*this, ini, IniSection);
}

void TConfig::SaveIni() {
  TIniFile& ini = *IniFile;
  const std::string options = IniSection(OptionsGroup, "");
  plat::TStringList files;
  files.SetDelimitedText(RecentFiles);
  ini.WriteInteger(options, FilesKey, files.Count());
  for (int i = 0; i < files.Count(); ++i) ini.WriteString(options, FilesKey + std::to_string(i), files[i]);
  // Written once a dialog chose a file (it never becomes empty again), so that a
  // settings file of a program that never showed one keeps its keys.
  if (!LastFolder.empty()) ini.WriteString(options, LastFolderKey, LastFolder);
  WriteOptionsAndStyles(*this, ini, IniSection);
  ini.UpdateFile();
}

void TConfig::LoadReg() {
  CreateDefConfig();
  const TRegIniFile& store = *RegIniFile;
  const std::string options = StoreSection(OptionsGroup, "");
  RecentFiles = LinesToDelimited(store.ReadString(options, "RecentFiles", DelimitedToLines(RecentFiles)));
  ReadOptionsAndStyles(*this, store, StoreSection);
}

void TConfig::SaveReg() {
  TRegIniFile& store = *RegIniFile;
  const std::string options = StoreSection(OptionsGroup, "");
  store.WriteString(options, "RecentFiles", DelimitedToLines(RecentFiles));
  WriteOptionsAndStyles(*this, store, StoreSection);
  store.Flush();
}

void TConfig::MigrateRegistryToIni() {
  LoadReg();
  SaveIni();
}

}  // namespace larderix
