#pragma once
// Connections to database files in a private folder, made the way a database
// component fills and connects them.

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include "tests/engine/components/EngineFixture.h"
#include "tests/support/TempDir.h"

namespace qdb::test {

struct FileSettings {
  std::string Alias = "Book";
  bool ReadOnly = false;
  bool Exclusive = false;
  std::string Password;
  TQDBCryptoAlgorithm CryptoAlgorithm = craRijndael_128;
};

inline FileSettings Alias(const std::string& Name) {
  FileSettings settings;
  settings.Alias = Name;
  return settings;
}
inline FileSettings Encrypted(const std::string& Password, TQDBCryptoAlgorithm Algorithm = craRijndael_128) {
  FileSettings settings;
  settings.Password = Password;
  settings.CryptoAlgorithm = Algorithm;
  return settings;
}

// A connected multi-user connection to Path under the alias "Book", as a process
// sharing the file with others makes it (child scenarios use it outside a fixture).
inline std::unique_ptr<TQDBLocalSession> SharedConnection(const std::string& Path) {
  auto session = std::make_unique<TQDBLocalSession>();
  session->DatabaseName = "Book";
  session->DatabaseFileName = Path;
  session->MultiUser = true;
  session->SetConnected(true);
  return session;
}

class DatabaseFileTest : public EngineTest {
protected:
  // A connection to Path, filled but not connected.
  static std::unique_ptr<TQDBLocalSession> FileConnection(const std::string& Path, const FileSettings& Settings = {}) {
    auto session = std::make_unique<TQDBLocalSession>();
    session->DatabaseName = Settings.Alias;
    session->DatabaseFileName = Path;
    session->ReadOnly = Settings.ReadOnly;
    session->Exclusive = Settings.Exclusive;
    session->Password().Password = Settings.Password;
    session->Password().CryptoAlgorithm = Settings.CryptoAlgorithm;
    return session;
  }
  static std::unique_ptr<TQDBLocalSession> ConnectFile(const std::string& Path, const FileSettings& Settings = {}) {
    auto session = FileConnection(Path, Settings);
    session->SetConnected(true);
    return session;
  }
  static void CreateFile(const std::string& Path, const FileSettings& Settings = {}) {
    FileConnection(Path, Settings)->CreateDatabase();
  }
  // A connection to MEMORY or TEMP, or ("file") to a new database file at Path.
  std::unique_ptr<TQDBLocalSession> ConnectAlias(const std::string& Alias) const {
    if (Alias != "file") return Connect(Alias);
    CreateFile(Path);
    return ConnectFile(Path);
  }
  static std::string FileBytes(const std::string& Path) {
    std::ifstream in(Path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }
  static void WriteFileBytes(const std::string& Path, const std::string& Bytes) {
    std::ofstream(Path, std::ios::binary | std::ios::trunc) << Bytes;
  }
  static std::size_t ListCount() { return DatabaseDataList().Items().size(); }

  TempDir Dir;
  std::string Path = Dir.File("Book.lrx");
};

}  // namespace qdb::test
