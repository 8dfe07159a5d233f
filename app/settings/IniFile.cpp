#include "app/settings/IniFile.h"

#include "app/settings/FileReplacement.h"
#include "platform/rtl/Format.h"

namespace larderix {

EIniFileException::EIniFileException(const std::string& FileName, int ErrorCode)
    : Exception(plat::Format("Unable to write to %s", {FileName})), ErrorCode(ErrorCode) {}

TIniFile::TIniFile(std::string FileName) : FFileName(std::move(FileName)) {}

TIniDocument TIniFile::CurrentDocument() const {
  TIniDocument document(ReadWholeFile(FFileName));
  for (const TPendingWrite& write : FPending) document.SetValue(write.Section, write.Ident, write.Value);
  return document;
}

std::string TIniFile::ReadString(const std::string& Section, const std::string& Ident,
                                 const std::string& Default) const {
  return CurrentDocument().Value(Section, Ident).value_or(Default);
}

void TIniFile::WriteString(const std::string& Section, const std::string& Ident, const std::string& Value) {
  FPending.push_back({Section, Ident, Value});
}

void TIniFile::UpdateFile() {
  if (FPending.empty()) return;
  const plat::TSysResult written = ReplaceFileContents(FFileName, CurrentDocument().Bytes());
  if (!written.Ok()) throw EIniFileException(FFileName, written.ErrorCode());
  FPending.clear();
}

}  // namespace larderix
