#include "app/bookwindow/BookRepair.h"

#include <algorithm>
#include <cstdint>

#include <QFileInfo>
#include <QProgressBar>

#include "app/progress/Visual.h"
#include "engine/components/sessioncomponents/QDBDatabase.h"
#include "engine/foundation/memory/QDBException.h"
#include "platform/rtl/Format.h"

namespace larderix {

namespace {

// The engine's codes for a file that holds less than it should or reads wrong: an
// invalid page number, a page of the wrong type, an unreadable table file, a file too
// short for its pages, record counts that disagree, a page that cannot be read or
// followed, a page whose checksum fails.
constexpr std::int32_t kDamageCodes[] = {20117, 20153, 20189, 20237, 20292, 20299, 20300, 30446};

// The table whose losses the line counts (a lost style sheet has a box of its own).
const char* const kRecipesTable = "Recipes";

// For the time of the repair its progress moves one progress window on; its handlers
// for before and after keep the engine's own window away.
class TRepairEvents {
public:
  TRepairEvents(qdb::TQDBDatabase& Database, TVisual& Window) : FDatabase(Database) {
    FDatabase.BeforeRepair = [](qdb::TQDBDatabase&) {};
    FDatabase.AfterRepair = [](qdb::TQDBDatabase&) {};
    FDatabase.OnRepairProgress = [&Window](qdb::TQDBDatabase&, int PercentDone, bool&) {
      while (Window.Progress->value() < std::min(PercentDone, Window.Progress->maximum())) Window.NextVisual();
    };
  }
  TRepairEvents(const TRepairEvents&) = delete;
  TRepairEvents& operator=(const TRepairEvents&) = delete;
  ~TRepairEvents() {
    FDatabase.BeforeRepair = nullptr;
    FDatabase.AfterRepair = nullptr;
    FDatabase.OnRepairProgress = nullptr;
  }

private:
  qdb::TQDBDatabase& FDatabase;
};

}  // namespace

bool IsBookDamage(const qdb::EQDBException& Error) {
  return std::find(std::begin(kDamageCodes), std::end(kDamageCodes), Error.NativeError) != std::end(kDamageCodes);
}

std::string RepairQuestion(const std::string& Path) {
  return "Книга " + Path + " повреждена и не открывается." +
         "\r\rВосстановить книгу? Все, что удастся прочитать, будет сохранено, а если прочитать удастся не все, "
         "поврежденный файл останется рядом.";
}

qdb::TQDBRepairReport RepairWithProgress(qdb::TQDBDatabase& Database, QWidget* Owner) {
  TVisual window(Owner);
  window.Start("Восстановление",
               "Восстанавливается \"" +
                   QFileInfo(QString::fromStdString(Database.DatabaseFileName())).fileName().toStdString() + "\"",
               0, 100);
  TRepairEvents events(Database, window);
  qdb::TQDBRepairReport report = Database.RepairDatabaseWithReport();
  window.Stop();
  return report;
}

std::string RepairLossLine(const qdb::TQDBRepairReport& Report) {
  const qdb::TQDBCopyLosses recipes = Report.LossesOf(kRecipesTable);
  std::string line = plat::Format("Книга восстановлена. Утеряно рецептов и разделов: %d, частей рецептов: %d.",
                                  {recipes.Records, recipes.BLOBValues});
  if (!Report.KeptFileName.empty()) line += " Поврежденный файл сохранен как " + Report.KeptFileName + ".";
  return line;
}

}  // namespace larderix
