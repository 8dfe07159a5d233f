// Sessions and their databases together: a freed session with databases it owns and
// holds, deactivation, and several threads opening and closing one file through
// sessions and components of their own.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <thread>

#include "engine/components/sessioncomponents/QDBDatabase.h"
#include "engine/components/sessioncomponents/QDBSession.h"
#include "engine/components/sessioncomponents/QDBSessionList.h"
#include "engine/storage/tables/QDBDatabaseData.h"
#include "tests/engine/components/DatabaseFileFixture.h"

namespace qdb::test {
namespace {

using SessionDatabasesTest = DatabaseFileTest;

// The two databases differ in ownership: owned is a component of kitchen and goes with it, while
// held belongs to form and is tied to kitchen by session name alone.
TEST_F(SessionDatabasesTest, AFreedSessionFreesWhatItOwnsAndMovesWhatItHolds) {
  CreateFile(Path);
  plat::TComponent form;
  auto* kitchen = new TQDBSession;
  kitchen->SetSessionName("Kitchen");
  auto* owned = new TQDBDatabase(kitchen);
  owned->SetDatabaseName("Book");
  owned->SetDatabaseFileName(Path);
  owned->Open();
  auto* held = new TQDBDatabase(&form);
  held->SetSessionName("Kitchen");
  held->SetDatabaseName("Notes");
  held->SetDatabaseFileName(Path);
  held->Open();
  ASSERT_EQ(held->Session(), kitchen);
  ASSERT_EQ(kitchen->DatabaseCount(), 2);
  delete kitchen;
  // The survivor falls back to the default session, closed and with its session name emptied, and
  // is found there under its own database name.
  EXPECT_EQ(held->Session(), &DefaultSession());
  EXPECT_EQ(held->SessionName(), "");
  EXPECT_FALSE(held->Connected());
  EXPECT_EQ(DefaultSession().FindDatabase("Notes"), held);
  EXPECT_EQ(ListCount(), 2u);
  // Held kept its file name through the move, so it opens again with nothing set anew.
  held->Open();
  EXPECT_TRUE(held->Connected());
}

TEST_F(SessionDatabasesTest, DeactivatingASessionFreesItsTemporaryDatabasesAndClosesTheOthers) {
  CreateFile(Path);
  TQDBSession& kitchen = SessionList().OpenSession("Kitchen");
  auto* book = new TQDBDatabase(&kitchen);
  book->SetDatabaseName("Book");
  book->SetDatabaseFileName(Path);
  book->Open();
  // No component was made for this name, so the session supplies a temporary one. With book that
  // makes 2; Close frees the temporary one and leaves book, closed, as the remaining 1.
  kitchen.OpenDatabase("MEMORY");
  ASSERT_EQ(kitchen.DatabaseCount(), 2);
  kitchen.Close();
  EXPECT_EQ(kitchen.DatabaseCount(), 1);
  EXPECT_FALSE(book->Connected());
  EXPECT_EQ(ListCount(), 2u);
}

TEST_F(SessionDatabasesTest, ThreadsOpeningOneFileThroughTheirOwnSessionsShareOneObject) {
  CreateFile(Path);
  constexpr int kThreads = 4;
  constexpr int kRounds = 1000;
  // Workers record a failure here, and the main thread checks it after the joins.
  std::atomic<bool> twoObjects{false};
  const auto objectsOfPath = [this] {
    TQDBDatabaseDataList& list = DatabaseDataList();
    // Other threads change the list meanwhile, so the lock is held until the count is computed.
    TQDBDatabaseDataListLock lock(list);
    return std::count_if(list.Items().begin(), list.Items().end(),
                         [this](const TQDBDatabaseData* data) { return data->DatabaseName() == Path; });
  };
  // Declared before the threads and filled before the first one starts, so each session outlives
  // the thread using it.
  std::vector<std::unique_ptr<TQDBSession>> sessions;
  for (int t = 0; t < kThreads; ++t) {
    sessions.push_back(std::make_unique<TQDBSession>());
    sessions.back()->SetSessionName("Thread" + std::to_string(t));
  }
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    // The index is copied because the loop goes on changing t; the rest is captured by reference
    // and stays alive until the joins.
    threads.emplace_back([&, t] {
      TQDBDatabase book(sessions[std::size_t(t)].get());
      book.SetDatabaseName("Book");
      book.SetDatabaseFileName(Path);
      TQDBDatabase memory(sessions[std::size_t(t)].get());
      memory.SetDatabaseName("MEMORY");
      for (int round = 0; round < kRounds; ++round) {
        book.Open();
        memory.Open();
        // This thread's book is still open here, so one object for Path is expected however many
        // threads have it open.
        if (objectsOfPath() > 1) twoObjects = true;
        memory.Close();
        book.Close();
      }
    });
  }
  // Joining comes before the final checks: by then each thread has closed its book, so no object
  // for Path may remain.
  for (std::thread& thread : threads) thread.join();
  EXPECT_FALSE(twoObjects);
  EXPECT_EQ(objectsOfPath(), 0);
  EXPECT_EQ(ListCount(), 2u);
}

}  // namespace
}  // namespace qdb::test
