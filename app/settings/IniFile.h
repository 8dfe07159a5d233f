#pragma once
// TIniFile: the settings file. Reads go to the file as it is at the moment of the
// read, seen through the writes not yet stored, and never create or change it.
// Writes are kept until UpdateFile, which stores them all in one replacement of the
// file (see TIniDocument for how lines change), so a crash leaves the old file or the
// new one.

#include <string>
#include <vector>

#include "app/settings/CustomIniFile.h"
#include "app/settings/IniDocument.h"
#include "platform/rtl/Exception.h"

namespace larderix {

// "Unable to write to <file>"; ErrorCode holds the system's reason.
class EIniFileException : public plat::Exception {
public:
  EIniFileException(const std::string& FileName, int ErrorCode);

  int ErrorCode;
};

class TIniFile : public TCustomIniFile {
public:
  explicit TIniFile(std::string FileName);

  const std::string& FileName() const { return FFileName; }

  std::string ReadString(const std::string& Section, const std::string& Ident,
                         const std::string& Default) const override;
  void WriteString(const std::string& Section, const std::string& Ident, const std::string& Value) override;
  // The file as it is now, seen through the kept writes: one snapshot to read many
  // keys from, all of one version of the file.
  TIniDocument CurrentDocument() const;

  // Applies the kept writes to the file as it now is and stores it; raises
  // EIniFileException when it cannot, leaving the old file and the kept writes.
  void UpdateFile();

private:
  struct TPendingWrite {
    std::string Section;
    std::string Ident;
    std::string Value;
  };

  std::string FFileName;
  std::vector<TPendingWrite> FPending;
};

}  // namespace larderix
