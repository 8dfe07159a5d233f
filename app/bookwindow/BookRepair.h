#pragma once
// Offering the engine's repair for a book file that cannot be opened because it is
// damaged: which errors of an open mean damage, the question put to the user, the
// repair itself shown in a progress window, and the one line that tells what the
// repair could not carry over, from the counts the repair hands back.

#include <string>

#include "engine/components/sessioncomponents/QDBRepairReport.h"

class QWidget;

namespace qdb {
class EQDBException;
class TQDBDatabase;
}  // namespace qdb

namespace larderix {

// Whether the error says the file is damaged (cut short, a page or a table file that
// cannot be read), so that a repair can bring back what still reads. Other failures
// (a wrong password, a locked or missing file) are not the repair's to mend.
bool IsBookDamage(const qdb::EQDBException& Error);

// The question for the damaged book at Path; the error found stands below it.
std::string RepairQuestion(const std::string& Path);

// Repairs the closed book of Database in place, its progress (the tables and rows
// copied) shown in a progress window over Owner.
qdb::TQDBRepairReport RepairWithProgress(qdb::TQDBDatabase& Database, QWidget* Owner);

// What the repair lost, and where the damaged file is kept.
std::string RepairLossLine(const qdb::TQDBRepairReport& Report);

}  // namespace larderix
