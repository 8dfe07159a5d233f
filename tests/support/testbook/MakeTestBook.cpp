/*
 * Generates a book from the options: sections first, then recipes dealt round them, each row's
 * bodies made in memory before it is inserted through the engine's tables. Inserting yields the ID
 * that children need as their ParentID and the next recipe needs for its link, so parents and
 * earlier recipes go in first. A SQLite twin, if asked for, gets each row right after the engine
 * does. The style sheet is saved after the last row, and the twin closes with a copy of it.
 */
#include "tests/support/testbook/MakeTestBook.h"

#include <functional>
#include <memory>
#include <optional>

#include "app/bookstore/BodyFields.h"
#include "app/bookstore/BookDatabase.h"
#include "app/bookstore/BookStreamOptions.h"
#include "app/bookstore/BookStyleSheet.h"
#include "app/progress/EngineText.h"
#include "engine/components/sessioncomponents/QDBDatabase.h"
#include "engine/components/table/QDBTable.h"
#include "platform/richtext/ByteArrayStream.h"
#include "tests/support/testbook/TestBookBodies.h"
#include "tests/support/testbook/TestBookSQLite.h"

namespace larderix::test {
namespace {

// Same order as the Bodies arrays and as the part numbers of PlantedParts, so all three change
// together.
const char* const kBodyFields[4] = {"Descr", "Struct", "Cook", "Comment"};
constexpr int kRowsPerCommit = 500;

// The book's tables open through a database component of their own.
class TBookWriter {
public:
  // The counter gives each writer its own alias (MakeTestBook1, MakeTestBook2), so books made in
  // one process don't share a database name.
  explicit TBookWriter(const std::string& FileName) {
    static int number = 0;
    const std::string alias = "MakeTestBook" + std::to_string(++number);
    Database.SetDatabaseName(alias);
    Database.SetDatabaseFileName(FileName);
    Recipes.SetDatabaseName(alias);
    Recipes.SetTableName("Recipes");
    Settings.SetDatabaseName(alias);
    Settings.SetTableName("Settings");
    Recipes.Open();
    Settings.Open();
    Database.StartTransaction();
  }
  // A transaction is still open here when an exception skipped Finish. The rollback undoes only
  // the rows since the last full batch; earlier batches are committed.
  ~TBookWriter() {
    if (Database.InTransaction()) Database.Rollback();
  }

  // Inserts the row and answers its ID.
  std::int32_t Insert(const TTestBookItem& Item, const QByteArray (&Bodies)[4]) {
    Recipes.Insert();
    Recipes.FieldByName("ParentID")->SetAsInteger(Item.ParentID);
    Recipes.FieldByName("ItemType")->SetAsInteger(Item.ItemType);
    Recipes.FieldByName("Mark")->SetAsInteger(Item.Mark);
    Recipes.FieldByName("Name")->SetAsString(ToEngineText(Item.Name));
    Recipes.FieldByName("Level")->SetAsInteger(Item.Level);
    Recipes.FieldByName("SortCode")->SetAsInteger(Item.SortCode);
    for (int body = 0; body < 4; ++body) {
      if (Bodies[body].isEmpty()) continue;
      plat::TByteArrayStream stream(Bodies[body]);
      WriteStreamToField(Recipes, kBodyFields[body], stream);
    }
    Recipes.Post();
    // Nothing here sets ID: the engine assigns it, so it is read back once the row is posted.
    const std::int32_t id = Recipes.FieldByName("ID")->AsInteger();
    // With 1200 rows, two batches of 500 are committed here and the last 200 in Finish.
    if (++FPending == kRowsPerCommit) {
      Database.Commit(false);
      Database.StartTransaction();
      FPending = 0;
    }
    return id;
  }

  void Finish(plat::TCustomRichViewEdit& HiddenEditor) {
    Settings.First();
    SaveStyles(Settings, HiddenEditor);
    Database.Commit(true);
  }

  // Declared before the tables, so it is destroyed after them.
  qdb::TQDBDatabase Database;
  qdb::TQDBTable Recipes;
  qdb::TQDBTable Settings;

private:
  int FPending = 0;
};

QString Numbered(const char* Prefix, int Number) { return QString::fromUtf8(Prefix) + QString::number(Number); }

}  // namespace

TTestBook MakeTestBook(const std::string& FileName, const TTestBookOptions& Options) {
  CreateBookDatabase(FileName);
  plat::TRVStyle sheet;
  ResetBookStyleSheet(sheet);
  // The constructor adds the test styles to sheet, which is why Finish can later store them.
  TTestBookBodies bodies(Options, sheet);
  std::optional<TTestBookSQLite> twin;
  if (!Options.SQLiteFile.empty()) twin.emplace(Options.SQLiteFile);
  TBookWriter writer(FileName);

  TTestBook book;
  // Each item's children, to list the items depth first at the end.
  std::map<std::int32_t, std::vector<TTestBookItem>> children;
  // Item is a copy that receives the new ID; callers must use the returned item, or children would
  // get ParentID 0.
  auto add = [&](TTestBookItem Item, const QByteArray(&Bodies)[4]) {
    Item.ID = writer.Insert(Item, Bodies);
    if (twin) twin->AddRow(Item, Bodies);
    children[Item.ParentID].push_back(Item);
    return Item;
  };

  // The innermost sections, which take the recipes: the sub-sections, or the sections themselves
  // when there are no sub-sections.
  std::vector<TTestBookItem> containers;
  for (int s = 0; s < Options.Sections; ++s) {
    TTestBookItem section{0, 0, biSection, 0, Numbered("Раздел ", s + 1), 0, s};
    const QByteArray sectionBodies[4] = {bodies.SectionDescr(section.Name), {}, {}, {}};
    section = add(section, sectionBodies);
    if (Options.SubSections <= 0) containers.push_back(section);
    for (int m = 0; m < Options.SubSections; ++m) {
      TTestBookItem sub{0, section.ID, biSection, 0,
                        Numbered("Подраздел ", s + 1) + QLatin1Char('.') + QString::number(m + 1), 1, m};
      const QByteArray subBodies[4] = {bodies.SectionDescr(sub.Name), {}, {}, {}};
      containers.push_back(add(sub, subBodies));
    }
  }

  std::map<std::int32_t, int> childCount;
  std::int32_t previous = 0;
  for (int r = 0; r < Options.Recipes; ++r) {
    // With 6 containers, recipes 0, 6, 12 and 18 go into the first one with SortCode 0 to 3.
    // Without containers the recipes lie at the root, at level 0.
    const TTestBookItem* parent = containers.empty() ? nullptr : &containers[std::size_t(r) % containers.size()];
    TTestBookItem recipe{0,
                         parent ? parent->ID : 0,
                         biRecipe,
                         std::uint16_t(r % 5),
                         Numbered("Рецепт ", r + 1),
                         parent ? parent->Level + 1 : 0,
                         0};
    recipe.SortCode = childCount[recipe.ParentID]++;
    // The bodies are made before the row has an ID, so a recipe can link only backwards; the first
    // gets previous = 0 and no such link.
    const TRecipeBodies made = bodies.Recipe(r, previous);
    const QByteArray recipeBodies[4] = {made.Descr, made.Struct, made.Cook, made.Comment};
    recipe = add(recipe, recipeBodies);
    previous = recipe.ID;
    book.Pictures += made.Picture;
    book.Tables += made.Table;
    for (int word : made.Planted) book.PlantedIn[Options.PlantedWords[std::size_t(word)]].push_back(recipe.ID);
  }

  plat::TRichViewEdit hidden(sheet);
  hidden.RVFOptions = HiddenEditorRVFOptions;
  writer.Finish(hidden);
  book.TextStyles = sheet.TextStyles.Count();
  book.ParaStyles = sheet.ParaStyles.Count();
  if (twin) {
    // Read back from the engine's field after Finish has stored it, so both files hold the same
    // style bytes.
    auto styles = writer.Settings.CreateBlobStream(writer.Settings.FieldByName("Styles"), plat::TBlobStreamMode::bmRead);
    QByteArray bytes(styles->Size(), 0);
    styles->ReadBuffer(bytes.data(), std::int32_t(bytes.size()));
    twin->Finish(bytes);
  }

  // Depth first, children in SortCode order (the order they were made in).
  std::function<void(std::int32_t)> walk = [&](std::int32_t ParentID) {
    for (const TTestBookItem& item : children[ParentID]) {
      book.Items.push_back(item);
      walk(item.ID);
    }
  };
  // Looking up a recipe adds an empty entry to children while outer loops still run over theirs;
  // std::map keeps references valid on insertion, which an unordered or vector-based container
  // might not.
  walk(0);
  return book;
}

}  // namespace larderix::test
