#pragma once
// JournalFuzzTarget: a database file left marked inside a commit, and what an opener
// makes of any journal found beside it. The seeded test of the ordinary run and the
// fuzz program (tests/fuzz) both give their journals to Run, so that both hold the
// file to the same rule: a journal is kept, the file untouched and the repair asked
// for; or it is played whole, and the file then opens, commits and reopens clean.
// Anything else (an exception or a crash in the open, a file changed or cut by a
// journal that was kept, a played file that will not commit or reopen) is a fault.

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace qdb {
class TQDBDiskPageManager;
}

namespace qdb::test {

// The journal's stored form, as far as the fuzzing changes it: the head's size, where
// the old size, its images' length, their CRC and its own CRC lie, and an image's head
// size.
inline constexpr std::size_t kJournalHeadSize = 64;
inline constexpr std::size_t kJournalOldSizeAt = 16;
inline constexpr std::size_t kJournalImagesLengthAt = 40;
inline constexpr std::size_t kJournalImagesCRCAt = 48;
inline constexpr std::size_t kJournalHeadCRCAt = 60;
inline constexpr std::size_t kJournalImageHeadSize = 12;

// The journal with its CRCs made right again after a change of its images or head:
// what a faulty program, or a crafted file, would leave. A journal shorter than its
// head is left as it is.
std::string ResealedJournal(std::string Journal);
// Where the journal's images begin in it, by the file offset they restore.
std::map<std::int64_t, std::size_t> JournalImages(const std::string& Journal);

// Rewrites the first five of Pages (of the closed file at Path) with 'b' in one commit
// whose writes fail for good after the journal, mark 1 and two pages: the file is left
// marked, its journal beside it, and Manager closed. Answers the commit's error code.
std::int32_t LeaveCommitCutOff(TQDBDiskPageManager& Manager, const std::string& Path, const std::string& Password,
                               const std::vector<std::int32_t>& Pages);

class JournalFuzzTarget {
public:
  // Makes, in Folder, a file of ten pages (encrypted when Password is given) whose
  // commit of five of them failed for good after two were written: the file marked,
  // the journal beside it.
  JournalFuzzTarget(const std::string& Folder, const std::string& Password);

  const std::string& HotFile() const { return FHotFile; }
  const std::string& HotJournal() const { return FHotJournal; }
  // Takes the marked file and journal of an earlier target of the same password
  // instead: an encrypted file's keys, and so what its journals must hold, are drawn
  // anew for each file, and a fuzz program's inputs are kept across its runs.
  void UseMarkedFile(const std::string& File, const std::string& Journal) {
    FHotFile = File;
    FHotJournal = Journal;
  }

  enum class TOutcome { Kept, Played, Fault };
  struct TResult {
    TOutcome Outcome;
    std::string Fault;  // what went wrong, for a fault
  };
  // Puts the marked file back with Journal beside it and opens it.
  TResult Run(const std::string& Journal);

  // A fuzz program's input as a journal for one of the targets: the first byte picks
  // the target (bit 1: the encrypted one) and whether the CRCs are made right again
  // (bit 0), so that the checks behind them are reached; the rest is the journal.
  static std::string JournalOfFuzzInput(const std::uint8_t* Data, std::size_t Size, bool& Encrypted);

private:
  TResult Fault(const std::string& What) const { return {TOutcome::Fault, What}; }
  TResult CheckPlayed();

  std::string FPath;
  std::string FJournalPath;
  std::string FPassword;
  std::vector<std::int32_t> FPages;
  std::string FHotFile;
  std::string FHotJournal;
};

}  // namespace qdb::test
