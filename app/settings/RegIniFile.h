#pragma once
// TRegIniFile: the older settings in the settings store, read and written as an INI
// file of sections. A section names a group path with backslashes ("Viewer\StyleTitle",
// "Options\"), which becomes the store's group ("Viewer/StyleTitle", "Options"); key
// names are taken as they stand (case counts). Values are text, numbers read from it
// by the same rule as the settings file.

#include <memory>

#include <QSettings>

#include "app/settings/CustomIniFile.h"

namespace larderix {

class TRegIniFile : public TCustomIniFile {
public:
  TRegIniFile();

  std::string ReadString(const std::string& Section, const std::string& Ident,
                         const std::string& Default) const override;
  void WriteString(const std::string& Section, const std::string& Ident, const std::string& Value) override;

  // Brings the written values to the store's file.
  void Flush();

private:
  std::unique_ptr<QSettings> FStore;
};

}  // namespace larderix
