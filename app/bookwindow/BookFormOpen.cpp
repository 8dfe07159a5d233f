// TBookForm: recognising and opening a book file, building the book tree, finding
// nodes and rows by ID, saving and saving under another name.

#include <sys/stat.h>

#include <QFileInfo>
#include <QTimer>
#include <QTreeWidget>

#include "app/bookstore/BookSchema.h"
#include "app/bookstore/BookStyleSheet.h"
#include "app/bookwindow/BookForm.h"
#include "app/bookwindow/BookFormHost.h"
#include "app/bookwindow/BookRepair.h"
#include "app/dialogs/ErrorBox.h"
#include "app/progress/EngineText.h"
#include "app/progress/Visual.h"
#include "app/progress/WorkTimer.h"
#include "engine/foundation/memory/QDBException.h"
#include "platform/os/FileStream.h"
#include "platform/rtl/Format.h"

namespace larderix {
namespace {

// Chooses how to open a book by its extension or first bytes, loads a database book into the tree,
// and saves it in place or as a copy. A damaged database is repaired if the user agrees and then
// opened once more. OpenBookDatabase attaches and opens the tables and also serves SaveAs, while
// OpenDBAndLoadData adds the tree and the style sheet on top of it. FLoading ties the tree code
// together: while it is set, AddTreeNode gathers top-level nodes in FDetachedTopLevel and
// FindNodeByID relies on the NodeList index alone.
constexpr char kEngineSignature[] = "QUILLSTOREDBFILE";
constexpr char kOldSignature[] = "ZORBEKA";
const char* const kInformation = "Информация";

// Reads up to Count bytes from the start of the stream.
std::string ReadStart(plat::TFileStream& Probe, int Count) {
  std::string bytes(std::size_t(Count), '\0');
  Probe.Seek(0, plat::TSeekOrigin::soBeginning);
  // A file shorter than Count gives a shorter string, which then equals neither signature; a
  // negative result from Read is treated as zero bytes.
  bytes.resize(std::size_t(std::max(0, Probe.Read(bytes.data(), Count))));
  return bytes;
}

enum class TBookFileKind { Database, OldFormat, Unknown };

// The probe stream is closed on return, before Open hands the file to the engine or the
// conversion. An empty file matches neither signature and comes out as Unknown.
TBookFileKind ProbeBookFile(const std::string& FileName) {
  plat::TFileStream probe(FileName, plat::fmOpenRead | plat::fmShareDenyNone);
  if (ReadStart(probe, 16) == kEngineSignature) return TBookFileKind::Database;
  if (ReadStart(probe, 7) == kOldSignature) return TBookFileKind::OldFormat;
  return TBookFileKind::Unknown;
}

}  // namespace

void TBookForm::Open(const std::string& FileName) {
  // The extension is tested before the content and in any letter case, so a file named "book.xtq"
  // goes to the import without being probed.
  if (QFileInfo(QString::fromStdString(FileName)).suffix().toUpper() == QStringLiteral("XTQ")) {
    FHost.ImportOrvenaCookBook(*this, FileName);
    return;
  }
  switch (ProbeBookFile(FileName)) {
    case TBookFileKind::Database:
      OpenDatabaseBook(FileName);
      SetFileName(FileName);
      return;
    case TBookFileKind::OldFormat:
      // No SetFileName follows here: the conversion writes a new book and sets that book's name
      // itself.
      FHost.OpenOldFormat(*this, FileName);
      return;
    case TBookFileKind::Unknown:
      throw plat::Exception("Неизвестный формат файла");
  }
}

// Errors that IsBookDamage does not accept go on to the caller unchanged. The retry runs inside
// the handler, so a second failure also reaches the caller instead of starting another repair.
void TBookForm::OpenDatabaseBook(const std::string& FileName) {
  try {
    OpenDBAndLoadData(FileName);
  } catch (const qdb::EQDBException& Error) {
    if (!IsBookDamage(Error)) throw;
    // The database is closed before the question, so neither a refusal nor the repair starts with
    // the damaged book still open.
    DB.Close();
    const std::string found = EngineText(Error.Message()).toStdString();
    if (!AskYesNo(this, ApplicationTitle, RepairQuestion(FileName), QMessageBox::Question, true, found))
      throw EExplainedError("Книгу " + FileName + " нельзя открыть без восстановления: она повреждена. Чтобы "
                            "открыть ее, откройте ее снова и согласитесь восстановить.",
                            found);
    // The previous book's load time is no news of this one.
    FHost.SetStatusText("");
    const qdb::TQDBRepairReport report = RepairWithProgress(DB, this);
    // The loss report waits until the repaired book has opened; if this call throws, the report is
    // not shown.
    OpenDBAndLoadData(FileName);
    ShowMessageBox(this, kInformation, RepairLossLine(report), QMessageBox::Information);
  }
}

// The alias and the file name must be set before DB.Open, and the tables are opened last, once
// both are known to exist. It loads no tree, so SaveAs can call it under a tree that is already
// filled.
void TBookForm::OpenBookDatabase(const std::string& DatabaseFileName) {
  DB.SetDatabaseName(FAlias);
  TblRecipes.SetDatabaseName(FAlias);
  TblSettings.SetDatabaseName(FAlias);
  DB.SetDatabaseFileName(DatabaseFileName);
  DB.Open();
  ShowReadOnly();
  if (DB.ReadOnly)
    ShowMessageBox(this, kInformation,
                   "ВНИМАНИЕ! \rФайл " + DatabaseFileName + " защищен от записи.\rИзменения не будут сохранены!",
                   QMessageBox::Information);
  if (!TblRecipes.Exists())
    throw plat::Exception("Внутренняя ошибка: таблица рецептов не найдена. Обратитесь к разработчикам.");
  // A missing recipes table ends the opening, but a missing settings table is created anew, since
  // the recipes can still be read without it.
  if (!TblSettings.Exists()) {
    CreateSettingsTable(TblSettings);
    TblSettings.Close();
    ShowMessageBox(this, kInformation,
                   "ВНИМАНИЕ! \rФайл был восстановлен после повреждения! В результате повреждения, возможно, было "
                   "утеряно форматирование в некоторых текстах.",
                   QMessageBox::Information);
  }
  TblRecipes.Open();
  TblSettings.Open();
}

void TBookForm::OpenDBAndLoadData(const std::string& FileName) {
  const TWorkTimer work;
  OpenBookDatabase(FileName);
  // The name is set before LoadTree because the progress text there is built from FFileName.
  SetFileName(FileName);
  DBQuery.SetDatabaseName(FAlias);
  DBQuery.SQL().SetText(TTreeRows::kTreeQuery);
  DBQuery.SetRequestLive(true);
  DBQuery.Open();
  DBQuery.First();
  TTreeRows rows(DBQuery);
  LoadTree(rows);
  LoadStyleSheet();
  if (TreeView->topLevelItemCount() > 0) TreeView->setCurrentItem(TreeView->topLevelItem(0));
  ShowLoadTime(work);
}

void TBookForm::ShowLoadTime(const TWorkTimer& Work) {
  const std::uint64_t elapsed = Work.ElapsedMS();
  // The remainder is padded to three digits: 2045 ms gives 2 and 45, shown as 2.045 and not 2.45.
  FHost.SetStatusText(plat::Format("Файл загружен за %d.%.3d секунд", {int(elapsed / 1000), int(elapsed % 1000)}));
}

// An error while reading rows is shown here and not passed on: the nodes read so far are still
// attached below, and the caller carries on with a partial tree.
void TBookForm::LoadTree(TTreeRowSource& Rows) {
  TLongRun run(*this);
  TVisual visual(this);
  visual.Start("Загрузка",
               "Открывается \"" + QFileInfo(QString::fromStdString(FFileName)).fileName().toStdString() + "\"", 0,
               Rows.Count());
  FLoading = true;
  try {
    for (; !Rows.Eof(); Rows.Next()) {
      const TTreeRow row = Rows.Row();
      AddTreeNode(row.ID, row.ParentID, row.ItemType, row.Mark, row.Name);
      visual.NextVisual();
    }
  } catch (const std::exception& Error) {
    visual.Stop();
    ShowErrorBox(this, Error.what());
  }
  FLoading = false;
  // The gathered nodes enter the tree in one call instead of one by one. The tree owns them from
  // here on, so clearing the list drops pointers and deletes nothing.
  TreeView->addTopLevelItems(FDetachedTopLevel);
  FDetachedTopLevel.clear();
}

void TBookForm::LoadStyleSheet() {
  TblSettings.First();
  if (LoadStyles(TblSettings, *tmpRV)) return;
  // The stored sheet cannot be read: the window keeps its own, which the next commit
  // writes, as for a rebuilt "Settings" table.
  ShowMessageBox(this, kInformation,
                 "ВНИМАНИЕ! \rФайл был восстановлен после повреждения! В результате повреждения, возможно, было "
                 "утеряно форматирование в некоторых текстах.",
                 QMessageBox::Information);
}

TTreeNode* TBookForm::AddTreeNode(std::int32_t ID, std::int32_t ParentID, TBookItemTypes ItemType,
                                  std::uint16_t Mark, const QString& Name) {
  auto* node = new TTreeNode(TNodeData{ItemType, ID, ParentID, Mark}, Name);
  // The parent is looked up before the new node is indexed, so during loading a first row with ID
  // 5 and ParentID 5 lands at the top level instead of under itself. A parent that has not been
  // read yet is not found either, and its child stays at the top.
  if (TTreeNode* parent = FindNodeByID(ParentID))
    parent->addChild(node);
  else if (FLoading)
    FDetachedTopLevel.append(node);
  else
    TreeView->addTopLevelItem(node);
  NodeList.AddNode(node, ID);
  return node;
}

// ID 0 stands for "no parent" and finds nothing. Outside loading, an index miss costs a walk over
// the whole tree, and a match is entered in the index so that the next lookup is quick.
TTreeNode* TBookForm::FindNodeByID(std::int32_t ID) {
  if (ID == 0) return nullptr;
  TTreeNode* node = nullptr;
  if (NodeList.GetNodeByID(ID, node)) return node;
  // The index misses only nodes entered outside it; while loading every node is.
  if (FLoading) return nullptr;
  TTreeNode* found = nullptr;
  for (QTreeWidgetItemIterator it(TreeView); *it; ++it) {
    auto* candidate = dynamic_cast<TTreeNode*>(*it);
    if (candidate == nullptr || candidate->Data.ID != ID) continue;
    NodeList.AddNode(candidate, ID);
    found = candidate;
  }
  return found;
}

bool TBookForm::LocateItem(std::int32_t ID) {
  // FindKey searches by the current index, so idxID is selected first, and it stays selected
  // afterwards.
  TblRecipes.SetIndexName("idxID");
  return TblRecipes.FindKey({ID});
}

// The open book's own name and folder come first as the suggestion, then those of Beside, as when
// an old book is converted with no book open. An empty result means nothing was chosen, and
// callers must test for it.
std::string TBookForm::GetNewFileName(const std::string& Beside) {
  std::string suggested = "Новая книга";
  std::string folder;
  if (!FFileName.empty()) {
    suggested = FFileName;
    folder = QFileInfo(QString::fromStdString(FFileName)).absolutePath().toStdString();
  } else if (!Beside.empty()) {
    const QFileInfo beside(QString::fromStdString(Beside));
    suggested = beside.completeBaseName().toStdString();
    folder = beside.absolutePath().toStdString();
  }
  std::string chosen = FHost.ExecuteSaveDialog("Ларедикс (*.lrx)|*.lrx|Все файлы|*.*", suggested, folder);
  // A bare "soups" becomes "soups.lrx", while "soups.txt" keeps the extension the user typed.
  if (!chosen.empty() && QFileInfo(QString::fromStdString(chosen)).suffix().isEmpty()) chosen += ".lrx";
  return chosen;
}

void TBookForm::Save() {
  // If the current item cannot be posted, nothing is flushed and the book stays marked as
  // modified.
  if (!PostCurrentItem()) return;
  DB.FlushBuffers();
  isModified = false;
}

// Equal device and inode numbers catch the same file under another path or a hard link. A file
// that does not exist yet fails its stat and so counts as a different one.
bool TBookForm::IsOwnFile(const std::string& Other) const {
  if (Other == FFileName) return true;
  struct stat own {}, other {};
  return stat(FFileName.c_str(), &own) == 0 && stat(Other.c_str(), &other) == 0 && own.st_dev == other.st_dev &&
         own.st_ino == other.st_ino;
}

void TBookForm::SaveAs() {
  const std::string newName = GetNewFileName();
  // Choosing the book's own file is an ordinary save, so the compacting copy is not aimed at its
  // own source. An empty name fails this test and is dealt with just below.
  if (!FFileName.empty() && IsOwnFile(newName)) {
    Save();
    return;
  }
  if (newName.empty()) return;
  // Pending edits are posted before the database closes, so that the copy contains them.
  if (!PostCurrentItem()) return;
  // A selection change still waiting for its delay would find the tables closed
  // while the copy lets events through; it runs once the book is open again.
  const bool changePending = TreeChangeTimer->isActive();
  TreeChangeTimer->stop();
  DB.Close();
  bool copied = false;
  try {
    // A false result and an exception are handled alike: the error is shown and the old book is
    // opened again under its old name.
    copied = DB.CompactDatabase(newName);
  } catch (const std::exception&) {
    copied = false;
  }
  if (copied) {
    OpenBookDatabase(newName);
    SetFileName(newName);
  } else {
    ShowErrorBox(this, "Ошибка сохранения файла");
    OpenBookDatabase(FFileName);
  }
  // Reopened tables do not stand on the selected item's row, so one of the two calls must bring
  // them back to it.
  if (changePending)
    TreeViewChange();
  else
    LocateSelectedItem();
}

void TBookForm::LocateSelectedItem() {
  if (const TNodeData* data = NodeDataOf(TreeView->currentItem())) LocateItem(data->ID);
}

}  // namespace larderix
