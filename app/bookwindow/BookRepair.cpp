#include "app/bookwindow/BookRepair.h"

#include <algorithm>
#include <cstdint>
#include <regex>

#include "engine/foundation/memory/QDBException.h"
#include "platform/rtl/Format.h"

namespace larderix {

namespace {

// The engine's codes for a file that holds less than it should or reads wrong: an
// invalid page number, a page of the wrong type, an unreadable table file, a file too
// short for its pages, record counts that disagree, a page that cannot be read or
// followed, a page whose checksum fails.
constexpr std::int32_t kDamageCodes[] = {20117, 20153, 20189, 20237, 20292, 20299, 20300, 30446};

}  // namespace

bool IsBookDamage(const qdb::EQDBException& Error) {
  return std::find(std::begin(kDamageCodes), std::end(kDamageCodes), Error.NativeError) != std::end(kDamageCodes);
}

std::string RepairQuestion(const std::string& Path) {
  return "Книга " + Path + " повреждена и не открывается." +
         "\r\rВосстановить книгу? Все, что удастся прочитать, будет сохранено, а поврежденный файл останется рядом.";
}

std::string RepairLossLine(const std::string& Log) {
  // The repair's own lines: the one of the recipes' table when it lost data (a lost
  // style sheet has a box of its own), and the name of the kept file.
  static const std::regex losses("Table 'Recipes': (\\d+) records and (\\d+) BLOB values could not be read");
  static const std::regex kept("The damaged database file is kept as '([^\\r\\n]*)'\\.");
  std::int64_t records = 0, values = 0;
  std::smatch lost;
  if (std::regex_search(Log, lost, losses)) {
    records = std::stoll(lost[1]);
    values = std::stoll(lost[2]);
  }
  std::string line = plat::Format("Книга восстановлена. Утеряно рецептов и разделов: %d, частей рецептов: %d.",
                                  {records, values});
  std::smatch backup;
  if (std::regex_search(Log, backup, kept)) line += " Поврежденный файл сохранен как " + backup[1].str() + ".";
  return line;
}

}  // namespace larderix
