#pragma once
// JournalCalls: FileFaults that tells the calls on rollback journals ("<file>-journal")
// from those on other files, and counts the syncs of each.
//
//   JournalCalls calls;
//   ... a commit ...
//   EXPECT_LE(calls.JournalSyncs(), 2);

#include <algorithm>
#include <string>
#include <vector>

#include "tests/support/FileFaults.h"

namespace qdb::test {

class JournalCalls : public FileFaults {
public:
  int Open(const char* Path, int Flags, mode_t Mode) override {
    const int descriptor = FileFaults::Open(Path, Flags, Mode);
    const std::string path(Path);
    const std::string suffix = "-journal";
    std::erase(FJournals, descriptor);
    if (descriptor >= 0 && path.size() > suffix.size() &&
        path.compare(path.size() - suffix.size(), suffix.size(), suffix) == 0)
      FJournals.push_back(descriptor);
    return descriptor;
  }
  int FDataSync(int Descriptor) override {
    ++(IsJournal(Descriptor) ? FJournalSyncs : FOtherSyncs);
    return FileFaults::FDataSync(Descriptor);
  }

  // The data syncs of rollback journals, and those of every other file.
  int JournalSyncs() const { return FJournalSyncs; }
  int OtherSyncs() const { return FOtherSyncs; }

protected:
  bool IsJournal(int Descriptor) const {
    return std::find(FJournals.begin(), FJournals.end(), Descriptor) != FJournals.end();
  }

private:
  std::vector<int> FJournals;
  int FJournalSyncs = 0;
  int FOtherSyncs = 0;
};

}  // namespace qdb::test
