#pragma once
// A child process that inserts dishes through the local cursor into a database file,
// one commit each, reports each dish once its commit returned, and can be stopped for
// good before a chosen write of the file, so that the parent kills it there.

#include <signal.h>
#include <unistd.h>

#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "engine/components/sessions/QDBLocalSession.h"
#include "engine/components/startup/QDBEngineStartup.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/WriteReporter.h"
#include "tests/support/cursor/CursorTable.h"

namespace qdb::test {

enum DishColumn : std::int32_t { dcNumber, dcTitle, dcPhoto };

inline Row Dish(std::int64_t Number) {
  const std::string photo = Number % 2 == 0 ? std::string(9000, char('a' + Number)) : "photo " + std::to_string(Number);
  return {Number, "Dish " + std::to_string(Number), photo};
}

inline void CreateDishes(TQDBLocalSession& Session) {
  CreateTable(Session, "Dishes", {{"Number", aftInteger}, {"Title", aftString, 40}, {"Photo", aftBlob}},
              {{"idxNumber", {"Number"}, true, true}, {"idxTitle", {"Title"}}});
}

inline std::unique_ptr<TQDBLocalSession> Connection(const std::string& Path) {
  auto session = std::make_unique<TQDBLocalSession>();
  session->DatabaseName = "Book";
  session->DatabaseFileName = Path;
  return session;
}

// Inserts dishes 1 to Count into the file (args: path, PauseAt, Count), pausing
// before write PauseAt; registered by the crash test.
inline int InsertDishesThroughCursor(const std::vector<std::string>& args) {
  InitializeEngine();
  {
    auto session = Connection(args.at(0));
    session->SetConnected(true);
    CursorTable dishes(*session, "Dishes");
    WriteReporter writes(std::stoi(args.at(1)));
    for (std::int64_t number = 1; number <= std::stoi(args.at(2)); ++number) {
      if (dishes.Append(Dish(number)) != 0) return 2;
      std::cout << "committed " << number << std::endl;
    }
  }
  FinalizeEngine();
  return 0;
}

inline ChildRun RunChild(const std::string& Path, int PauseAt, int Count) {
  return RunReportingChild("InsertDishesThroughCursor", Path, PauseAt, Count);
}

// The last commit of a full run of Count rows: its first and last write numbers and,
// among them, the writes of the file header (the commit's mark 1 and mark 2 are its
// last two; the header is also written as pages are taken).
struct LastCommit {
  std::size_t First = 0, Last = 0;
  std::vector<std::size_t> HeaderWrites;
};

inline LastCommit LastCommitOf(const ChildRun& Full, int Count) {
  LastCommit commit;
  commit.First = Full.CommitEnds.at(std::size_t(Count) - 2) + 1;
  commit.Last = Full.CommitEnds.at(std::size_t(Count) - 1);
  for (std::size_t write = commit.First; write <= commit.Last; ++write)
    if (Full.Writes.at(write - 1) == 0) commit.HeaderWrites.push_back(write);
  return commit;
}

}  // namespace qdb::test
