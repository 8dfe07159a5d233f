#pragma once
// Offering the engine's repair for a book file that cannot be opened because it is
// damaged: which errors of an open mean damage, the question put to the user, and the
// one line that tells what the repair could not carry over, read from its log.

#include <string>

namespace qdb {
class EQDBException;
}

namespace larderix {

// Whether the error says the file is damaged (cut short, a page or a table file that
// cannot be read), so that a repair can bring back what still reads. Other failures
// (a wrong password, a locked or missing file) are not the repair's to mend.
bool IsBookDamage(const qdb::EQDBException& Error);

// The question for the damaged book at Path; the error found stands below it.
std::string RepairQuestion(const std::string& Path);

// What the repair whose log is Log lost, and where the damaged file is kept.
std::string RepairLossLine(const std::string& Log);

}  // namespace larderix
