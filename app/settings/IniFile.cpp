/*
 * Holds writes in memory until UpdateFile puts them into the file in one replacement. Reads and
 * the update both go through CurrentDocument, which reads the file afresh and applies the pending
 * writes to it, so a value is visible as soon as it is written. Changes made to other keys in the
 * file meanwhile are therefore kept.
 */
#include "app/settings/IniFile.h"

#include <span>

#include "platform/os/FileHandle.h"
#include "platform/os/ReplaceFile.h"
#include "platform/rtl/Format.h"

namespace larderix {

namespace {

// The whole file; an empty text for a file that cannot be read.
std::string ReadWholeFile(const std::string& FileName) {
  plat::TFileHandle handle;
  std::int64_t size = 0;
  if (!handle.Open(FileName, plat::TFileAccess::Read, plat::TFileCreation::OpenExisting).Ok() || !handle.GetSize(size).Ok())
    return {};
  std::string bytes(static_cast<size_t>(size), '\0');
  std::int64_t done = 0;
  (void)handle.ReadAt(bytes.data(), size, 0, done);
  // Cuts off the zero bytes left over when the file became shorter after its size was taken.
  bytes.resize(static_cast<size_t>(done));
  return bytes;
}

}  // namespace

EIniFileException::EIniFileException(const std::string& FileName, int ErrorCode)
    : Exception(plat::Format("Unable to write to %s", {FileName})), ErrorCode(ErrorCode) {}

TIniFile::TIniFile(std::string FileName) : FFileName(std::move(FileName)) {}

TIniDocument TIniFile::CurrentDocument() const {
  TIniDocument document(ReadWholeFile(FFileName));
  // Applied in the order of writing, so the last write to a key wins.
  for (const TPendingWrite& write : FPending) document.SetValue(write.Section, write.Ident, write.Value);
  return document;
}

std::string TIniFile::ReadString(const std::string& Section, const std::string& Ident,
                                 const std::string& Default) const {
  // Reads the file on each call; for many values, query one CurrentDocument, as TConfig::LoadIni
  // does.
  return CurrentDocument().Value(Section, Ident).value_or(Default);
}

void TIniFile::WriteString(const std::string& Section, const std::string& Ident, const std::string& Value) {
  FPending.push_back({Section, Ident, Value});
}

void TIniFile::UpdateFile() {
  if (FPending.empty()) return;
  const std::string bytes = CurrentDocument().Bytes();
  const plat::TSysResult written = plat::ReplaceFile(
      FFileName, std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
  if (!written.Ok()) throw EIniFileException(FFileName, written.ErrorCode());
  // Reached only after a successful replacement; when the exception is thrown, the writes stay
  // pending and the next UpdateFile tries them again.
  FPending.clear();
}

}  // namespace larderix
