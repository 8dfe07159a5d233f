#pragma once
// TMemIniFile: settings read from and written to a document in memory, such as one
// snapshot of the settings file, so that a load takes every key from one version of
// the file even while another process replaces it.

#include "app/settings/CustomIniFile.h"
#include "app/settings/IniDocument.h"

namespace larderix {

class TMemIniFile : public TCustomIniFile {
public:
  explicit TMemIniFile(TIniDocument Document) : FDocument(std::move(Document)) {}

  std::string ReadString(const std::string& Section, const std::string& Ident,
                         const std::string& Default) const override {
    return FDocument.Value(Section, Ident).value_or(Default);
  }
  void WriteString(const std::string& Section, const std::string& Ident, const std::string& Value) override {
    FDocument.SetValue(Section, Ident, Value);
  }
  // The number of different keys in Section.
  int KeyCount(const std::string& Section) const { return FDocument.KeyCount(Section); }

private:
  TIniDocument FDocument;
};

}  // namespace larderix
