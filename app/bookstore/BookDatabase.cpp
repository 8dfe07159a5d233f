#include "app/bookstore/BookDatabase.h"

#include <sys/stat.h>

#include <cerrno>
#include <memory>

#include "app/bookstore/BookSchema.h"
#include "engine/components/sessioncomponents/QDBDatabase.h"
#include "engine/components/sessions/QDBLocalSession.h"
#include "engine/components/table/QDBTable.h"
#include "engine/foundation/memory/QDBException.h"
#include "engine/storage/disk/QDBRollbackJournal.h"
#include "platform/os/FileHandle.h"
#include "platform/os/FileSystemCalls.h"
#include "platform/os/Random.h"
#include "platform/os/ReplaceFile.h"

namespace larderix {
namespace {

using namespace qdb;

constexpr std::int32_t kBookPageSize = 512;
constexpr std::int32_t kAliasNumberRange = 65535;

bool BookFileExists(const std::string& FileName) {
  struct stat info;
  return plat::FileSystemCalls().Stat(FileName.c_str(), &info) == 0;
}

[[noreturn]] void RaiseCannotCreate(const std::string& FileName, const plat::TSysResult& Result) {
  throw EQDBException(30361, "Cannot create file: '%s' Error code: %d. ErrorMessage: %s",
                      {FileName, Result.ErrorCode(), Result.ErrorMessage()});
}

// Keeps every other handle off the book at FileName until the new one has been
// renamed over it: a book open in a window or another process is refused, and none
// can be opened meanwhile. A missing file needs no holding.
plat::TFileHandle HoldExistingBook(const std::string& FileName) {
  plat::TFileHandle held;
  const plat::TSysResult opened =
      held.OpenShared(FileName, plat::TFileAccess::Read, plat::TFileCreation::OpenExisting, plat::TFileShare::Exclusive);
  if (!opened.Ok() && opened.ErrorCode() != ENOENT) RaiseCannotCreate(FileName, opened);
  return held;
}

// The new book's own name beside the target, not yet taken by any file.
std::string NewBookFileName(const std::string& Target, std::string& Alias) {
  std::string fileName;
  do {
    Alias = "tmpDB" + std::to_string(plat::Random(kAliasNumberRange));
    fileName = Target + "." + Alias;
  } while (BookFileExists(fileName));
  return fileName;
}

// The database component has no create of its own: a connection filled as the
// component fills its own makes the file and closes it again.
void CreateDatabaseFile(const TQDBDatabase& Database) {
  TQDBLocalSession connection;
  connection.DatabaseName = Database.DatabaseName();
  connection.DatabaseFileName = Database.DatabaseFileName();
  connection.Password().Password = Database.Password;
  connection.Password().CryptoAlgorithm = Database.CryptoAlgorithm;
  connection.SetPageSize(Database.PageSize);
  connection.SetPageCountInExtent(Database.PageCountInExtent);
  connection.MaxSessionCount = Database.MaxConnections;
  connection.CreateDatabase();
}

// Makes the whole book at FileName under Alias; every component is freed on return,
// the database first, so the file is closed.
void MakeBook(const std::string& FileName, const std::string& Alias) {
  auto settings = std::make_unique<TQDBTable>();
  auto recipes = std::make_unique<TQDBTable>();
  auto database = std::make_unique<TQDBDatabase>();
  database->SetDatabaseName(Alias);
  database->SetDatabaseFileName(FileName);
  database->PageSize = kBookPageSize;
  recipes->SetTableName("Recipes");
  recipes->SetDatabaseName(Alias);
  settings->SetTableName("Settings");
  settings->SetDatabaseName(Alias);
  CreateDatabaseFile(*database);
  CreateBookTables(*recipes, *settings);
}

// A creation that failed inside a commit leaves the new file's rollback journal beside
// it: both go, as nothing will open that file again.
void DiscardNewBook(const std::string& NewBook) {
  plat::FileSystemCalls().Unlink(NewBook.c_str());
  plat::FileSystemCalls().Unlink(qdb::TQDBRollbackJournal::NameFor(NewBook).c_str());
}

// The user knows the book by its own name, not by the one it was made under.
void NameTargetInMessage(plat::Exception& Error, const std::string& MadeAs, const std::string& Target) {
  std::string message = Error.Message();
  for (std::size_t at = message.find(MadeAs); at != std::string::npos; at = message.find(MadeAs, at + Target.size()))
    message.replace(at, MadeAs.size(), Target);
  Error.SetMessage(message);
}

}  // namespace

bool CreateBookDatabase(const std::string& FileName) {
  plat::TFileHandle heldTarget = HoldExistingBook(FileName);
  std::string alias;
  const std::string newBook = NewBookFileName(FileName, alias);
  try {
    MakeBook(newBook, alias);
    const plat::TSysResult replaced = plat::ReplaceFile(newBook, FileName);
    if (!replaced.Ok()) RaiseCannotCreate(FileName, replaced);
  } catch (plat::Exception& error) {
    DiscardNewBook(newBook);
    NameTargetInMessage(error, newBook, FileName);
    throw;
  } catch (...) {
    DiscardNewBook(newBook);
    throw;
  }
  return BookFileExists(FileName);
}

}  // namespace larderix
