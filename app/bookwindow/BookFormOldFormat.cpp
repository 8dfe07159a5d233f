// TBookForm: converting a book of the older format into a new book file. The old
// file is opened read-only and only read, on every path; its items go into the tree
// and into "Recipes" of a book that nobody else sees yet, in batches of a few
// megabytes rather than a commit per item.

#include <sys/stat.h>

#include <functional>
#include <optional>
#include <string>

#include <QFileInfo>
#include <QTreeWidget>

#include "app/bookstore/BodyFields.h"
#include "app/bookstore/BookDatabase.h"
#include "app/bookstore/BookFormat.h"
#include "app/bookstore/BookItem.h"
#include "app/bookstore/BookStyleSheet.h"
#include "app/bookstore/EditorBodyConverter.h"
#include "app/bookstore/OldBookFile.h"
#include "app/bookstore/OldBookMessages.h"
#include "app/bookstore/ReadAheadStream.h"
#include "app/bookstore/RecipeFields.h"
#include "app/bookwindow/BookForm.h"
#include "app/dialogs/ErrorBox.h"
#include "app/progress/EngineText.h"
#include "app/progress/Visual.h"
#include "app/progress/WorkTimer.h"
#include "engine/components/cursor/QDBLocalCursor.h"
#include "platform/os/FileOperations.h"
#include "platform/os/FileSystemCalls.h"

namespace larderix {
namespace {

// The rows held back before the batch is written: the conversion's memory stays
// bounded while a book of any size costs only a few syncs.
constexpr std::int64_t kConversionBatchBytes = std::int64_t{4} << 20;

std::string ConfirmationText(const std::string& FileName) {
  return "Внимание!\rФайл \"" + FileName +
         "\" был создан в одной из предыдущих версий программы.\r"
         "Сейчас будет произведена конвертация файла в новый формат.\r"
         "Настоятельно рекомендуется сделать резервную копию открываемого файла,\r"
         "во избежание возможной потери данных.\r\rНачать конвертацию файла?";
}

std::string QuotedNamePart(const std::string& FileName) {
  return "\"" + QFileInfo(QString::fromStdString(FileName)).fileName().toStdString() + "\"";
}

// Whether Target names the file at Source: the same path, or the same device and
// inode (another spelling, a link).
bool IsSameFile(const std::string& Source, const std::string& Target) {
  if (QFileInfo(QString::fromStdString(Source)).absoluteFilePath() ==
      QFileInfo(QString::fromStdString(Target)).absoluteFilePath())
    return true;
  bool same = false;
  return plat::SameFile(Source, Target, same).Ok() && same;
}

// The device and inode of the file at Path; none when there is no file.
std::optional<std::pair<dev_t, ino_t>> FileIdentity(const std::string& Path) {
  struct stat status {};
  if (plat::FileSystemCalls().Stat(Path.c_str(), &status) != 0) return std::nullopt;
  return std::make_pair(status.st_dev, status.st_ino);
}

qdb::TQDBLocalCursor& BatchCursor(qdb::TQDBTable& Table) {
  return dynamic_cast<qdb::TQDBLocalCursor&>(*Table.Handle());
}

// Suspends the tree's redrawing while it lives.
class TRedrawSuspended {
public:
  explicit TRedrawSuspended(QWidget& Widget) : FWidget(Widget) { FWidget.setUpdatesEnabled(false); }
  ~TRedrawSuspended() { FWidget.setUpdatesEnabled(true); }
  TRedrawSuspended(const TRedrawSuspended&) = delete;
  TRedrawSuspended& operator=(const TRedrawSuspended&) = delete;

private:
  QWidget& FWidget;
};

}  // namespace

void TBookForm::OpenOldFormat(const std::string& FileName) {
  const TWorkTimer work;
  std::optional<TRedrawSuspended> redraw(std::in_place, *TreeView);
  TVisual visual(this);
  const std::unique_ptr<plat::TFileStream> oldFile = OpenOldBookFile(FileName);
  TReadAheadStream file(*oldFile);
  const TOldBookHeader header = ReadOldBookHeader(file);
  if (header.Version < BookFormatVersion &&
      !AskYesNo(this, ApplicationTitle, ConfirmationText(FileName), QMessageBox::Question, true))
    throw plat::Exception("Открытие файла прервано");
  const std::string newFileName = GetConversionTarget(FileName);
  if (newFileName.empty()) return;

  // A file at the target that differs from the one there before was made by this
  // run, also when the creation failed after putting it in place.
  const auto targetBefore = FileIdentity(newFileName);
  std::string damage;
  int itemsLeftEmpty = 0;
  try {
    TLongRun run(*this);
    CreateBookDatabase(newFileName);
    OpenBookDatabase(newFileName);
    const std::string namePart = QuotedNamePart(FileName);
    visual.Start("Конвертация", "Открывается " + namePart, 0, header.Count);
    // The status text of each item, put together without a format per item.
    const std::string loadingText = "Открывается " + namePart + "\n\rзагружено элементов ";
    const std::string ofCount = " из " + std::to_string(header.Count);
    TBookItem item;
    TEditorBodyConverter converter(*tmpRV, *Config);
    const TRecipeFields fields(TblRecipes);
    qdb::TQDBLocalCursor& recipes = BatchCursor(TblRecipes);
    recipes.BeginBatchUpdate();
    FLoading = true;
    try {
      for (int i = 0; i < header.Count; ++i) {
        visual.NextVisual();
        if (file.Position() >= file.Size()) {
          damage = ItemsMissingText(header.Count, i);
          break;
        }
        item.LoadFromStream(file, header.Version, converter);
        if (item.BodiesLeftEmpty > 0) ++itemsLeftEmpty;
        ImportBookItem(item, fields);
        if (recipes.PendingBytes() >= kConversionBatchBytes) {
          recipes.EndBatchUpdate();
          recipes.BeginBatchUpdate();
        }
        visual.SetText(loadingText + std::to_string(i + 1) + ofCount);
      }
    } catch (const plat::EReadError&) {
      // The items before the damage stay; the book ends as a whole run does.
      damage = OldBookReadErrorText;
    }
    recipes.EndBatchUpdate();
    FLoading = false;
    TreeView->addTopLevelItems(FDetachedTopLevel);
    FDetachedTopLevel.clear();
    SaveStyles(TblSettings, *tmpRV);
  } catch (const std::exception& Error) {
    visual.Stop();
    const auto targetAfter = FileIdentity(newFileName);
    AbandonConversion(newFileName, targetAfter && targetAfter != targetBefore);
    throw plat::Exception(std::string("Конвертация не выполнена:\r") + Error.what() + "\rИсходный файл не изменён.");
  }
  visual.Stop();
  SetFileName(newFileName);
  redraw.reset();
  if (TreeView->topLevelItemCount() > 0) TreeView->setCurrentItem(TreeView->topLevelItem(0));
  ShowLoadTime(work);
  if (!damage.empty()) ShowErrorBox(this, damage);
  if (itemsLeftEmpty > 0)
    ShowMessageBox(this, "Конвертация",
                   BodiesLeftEmptyText(QFileInfo(QString::fromStdString(FileName)).fileName().toStdString(),
                                       itemsLeftEmpty),
                   QMessageBox::Warning);
}

std::string TBookForm::GetConversionTarget(const std::string& OldFileName) {
  for (;;) {
    const std::string chosen = GetNewFileName(OldFileName);
    if (chosen.empty() || !IsSameFile(OldFileName, chosen)) return chosen;
    ShowErrorBox(this, "Нельзя сохранить новую книгу поверх конвертируемого файла.\rВыберите другое имя.");
  }
}

TTreeNode* TBookForm::ImportBookItem(const TBookItem& Item, const TRecipeFields& Fields) {
  // The tree shows an item whose parent is not (yet) known at the top, and its row
  // says the same, so that a sort or a reopening puts it where it is shown.
  TTreeNode* parent = FindNodeByID(Item.ParentID);
  const std::int32_t parentID = parent ? Item.ParentID : 0;
  int level = 0;
  for (const QTreeWidgetItem* above = parent; above; above = above->parent()) ++level;
  const int sortCode =
      parent ? parent->childCount() : TreeView->topLevelItemCount() + int(FDetachedTopLevel.size());
  // An ID met before, or 0 which names no item, takes the engine's next one; later
  // children of that ID stay under its first item.
  TTreeNode* sameID = nullptr;
  const bool keepID = Item.ID != 0 && !NodeList.GetNodeByID(Item.ID, sameID);
  const QString name = EngineText(Item.Name).left(kNameMaxLength);

  TblRecipes.Insert();
  if (keepID) Fields.ID->SetAsInteger(Item.ID);
  Fields.ItemType->SetAsInteger(int(Item.ItemType));
  Fields.ParentID->SetAsInteger(parentID);
  Fields.Name->SetAsString(ToEngineText(name));
  Fields.Mark->SetAsInteger(Item.Mark);
  Fields.Level->SetAsInteger(level);
  Fields.SortCode->SetAsInteger(sortCode);
  const plat::TByteArrayStream* bodies[4] = {&Item.Descr, &Item.Struct, &Item.Cook, &Item.Comment};
  for (int part = 0; part < 4; ++part)
    if (!bodies[part]->Bytes().isEmpty()) WriteBytesToField(TblRecipes, *Fields.Bodies[part], bodies[part]->Bytes());
  TblRecipes.Post();
  const std::int32_t id = keepID ? Item.ID : Fields.ID->AsInteger();
  TTreeNode* node = AddTreeNode(id, parentID, Item.ItemType, Item.Mark, name);
  isModified = false;
  return node;
}

void TBookForm::AbandonConversion(const std::string& NewFileName, bool Created) {
  FLoading = false;
  qDeleteAll(FDetachedTopLevel);
  FDetachedTopLevel.clear();
  TreeView->clear();
  NodeList.Clear();
  // The conversion's own error is the one reported: the steps of the clean-up go on
  // past their own failures, and the book goes with its file below.
  auto attempt = [](const std::function<void()>& Step) {
    try {
      Step();
    } catch (...) {
    }
  };
  if (TblRecipes.Active() && TblRecipes.Handle()) {
    attempt([&] { TblRecipes.Cancel(); });
    attempt([&] { BatchCursor(TblRecipes).CancelBatchUpdate(); });
  }
  attempt([&] { DB.Close(); });
  if (Created) plat::FileSystemCalls().Unlink(NewFileName.c_str());
}

void TBookForm::ImportOrvenaCookBook(const std::string&) {
  ShowMessageBox(this, "Информация", "Функция импорта *.xtq не реализована в этой версии...",
                 QMessageBox::Information);
}

}  // namespace larderix
