// The hand-over between a second start (a child process) and the running instance
// (the test process), over the real socket of the runtime folder.

#include <signal.h>

#include <QTest>
#include <algorithm>
#include <gtest/gtest.h>

#include "app/startup/HandOverMessage.h"
#include "tests/app/startup/InstanceScenarios.h"
#include "tests/support/TempDir.h"
#include "tests/app/settings/ScopedEnv.h"

namespace larderix::test {
namespace {

using qdb::test::ChildProcess;
using Strings = std::vector<std::string>;

const std::string kBook = "/книги/Суп и каша.lrx";

// Each test has a runtime folder of its own, which its children inherit.
class HandOverTest : public ::testing::Test {
protected:
  qdb::test::TempDir FRuntimeFolder;
  // Needs FRuntimeFolder's path, so it is declared after it. With a folder per test, a lock or
  // socket left by one test cannot reach the next.
  ScopedEnv FRuntime{"XDG_RUNTIME_DIR", FRuntimeFolder.Path().c_str()};

  // A second start hands Path over and ends.
  static void ExpectHandedOver(FirstInstance& First, const std::string& Path) {
    // The count before the start shows that exactly one file was added, even when First has opened
    // others already. The assertion on it also guards the call of back() below.
    const std::size_t before = First.Opened.size();
    ChildProcess child = StartSecondInstance(true, Path);
    EXPECT_EQ(WaitForLine(child), "HandedOver");
    EXPECT_EQ(child.Wait(), 0);
    ASSERT_EQ(First.Opened.size(), before + 1);
    EXPECT_EQ(First.Opened.back(), Path);
  }
};

TEST_F(HandOverTest, ASecondStartHandsItsFileOverAndEndsOnlyOnceTheFileIsOpen) {
  FirstInstance first;
  ChildProcess child = StartSecondInstance(true, kBook);
  bool childEndedEarly = false;
  first.WhileOpening = [&](const std::string&) {
    // An answer sent before the file is open would reach the child during these 300 ms, and its
    // line would be seen here.
    QTest::qWait(300);
    childEndedEarly = child.TryReadLine().has_value();
  };
  EXPECT_EQ(WaitForLine(child), "HandedOver");
  EXPECT_EQ(child.Wait(), 0);
  EXPECT_FALSE(childEndedEarly);
  EXPECT_EQ(first.Opened, Strings{kBook});
  EXPECT_EQ(first.Activations, 1);
}

TEST_F(HandOverTest, ASecondStartWithoutAFileOnlyActivatesTheRunningInstance) {
  FirstInstance first;
  ChildProcess child = StartSecondInstance(true, "");
  EXPECT_EQ(WaitForLine(child), "HandedOver");
  EXPECT_EQ(child.Wait(), 0);
  // The child may end before this process has counted the activation, so the count is waited for.
  // The 100 ms after it give a mistaken open time to show up.
  EXPECT_TRUE(QTest::qWaitFor([&] { return first.Activations == 1; }, 60000));
  QTest::qWait(100);
  EXPECT_EQ(first.Opened, Strings{});
}

TEST_F(HandOverTest, WithTheOptionOffASecondStartRunsOnItsOwn) {
  FirstInstance first;
  ChildProcess child = StartSecondInstance(false, kBook);
  // The child reports that it runs alone although an instance is listening, and that instance
  // notices nothing.
  EXPECT_EQ(WaitForLine(child), "Alone");
  EXPECT_EQ(child.Wait(), 0);
  EXPECT_EQ(first.Activations, 0);
  EXPECT_EQ(first.Opened, Strings{});
}

TEST_F(HandOverTest, ASecondStartWaitsForALockHolderThatDoesNotListenYet) {
  // With false the instance holds its place but does not listen until Listen is called.
  FirstInstance first(false);
  ChildProcess child = StartSecondInstance(true, kBook);
  // Half a second without a line means that the child has neither given up nor started on its own.
  QTest::qWait(500);
  EXPECT_FALSE(child.TryReadLine().has_value());
  first.Listen();
  EXPECT_EQ(WaitForLine(child), "HandedOver");
  EXPECT_EQ(child.Wait(), 0);
  EXPECT_EQ(first.Opened, Strings{kBook});
}

TEST_F(HandOverTest, ASecondStartGivesUpAfterItsTriesAndRunsOnItsOwn) {
  FirstInstance first(false);
  // Three tries are soon used up. As nobody ever listens, the child must run by itself and not
  // wait forever.
  ChildProcess child = StartSecondInstance(true, kBook, 3);
  EXPECT_EQ(WaitForLine(child), "Alone");
  EXPECT_EQ(child.Wait(), 0);
}

TEST_F(HandOverTest, AFileHandedOverDuringAGuardedOperationOpensAfterIt) {
  FirstInstance first;
  first.InputGuarded = true;
  ChildProcess child = StartSecondInstance(true, kBook);
  // Events are handled during this wait, so a file opened in spite of the guard would show. The
  // sender gets no answer either, since its file is not open yet.
  QTest::qWait(400);
  EXPECT_EQ(first.Opened, Strings{});
  EXPECT_FALSE(child.TryReadLine().has_value());
  first.InputGuarded = false;
  EXPECT_EQ(WaitForLine(child), "HandedOver");
  EXPECT_EQ(child.Wait(), 0);
  EXPECT_EQ(first.Opened, Strings{kBook});
}

TEST_F(HandOverTest, AMessageArrivingWhileAnotherFileOpensIsReadWholeOnItsOwnConnection) {
  FirstInstance first;
  const std::string other = "/книги/Второй том.lrx";
  // Lives outside the callback because the sender is still needed after the callback has returned.
  std::optional<ChildProcess> slowSender;
  first.WhileOpening = [&](const std::string& Path) {
    // Opening the other file calls this function again, and without the return it would start
    // another sender.
    if (Path != kBook) return;
    // A message box's loop: the other connection's pieces arrive and are read now.
    const QString otherPath = QString::fromStdString(other);
    // The header counts bytes, two for each UTF-16 unit. Pieces of three bytes split both the
    // header and the characters, so a buffer shared by the connections would mix up the messages.
    slowSender.emplace(StartRawSender(RawMessage(kHandOverTag, otherPath.size() * 2, Utf16Le(otherPath)), 3));
    EXPECT_TRUE(QTest::qWaitFor([&] { return first.Opened.size() == 2; }, 60000));
  };
  ChildProcess child = StartSecondInstance(true, kBook);
  EXPECT_EQ(WaitForLine(child), "HandedOver");
  EXPECT_EQ(child.Wait(), 0);
  ASSERT_TRUE(slowSender);
  EXPECT_EQ(WaitForLine(*slowSender), "answered");
  EXPECT_EQ(first.Opened, (Strings{kBook, other}));
}

TEST_F(HandOverTest, RawMessagesOpenOnlyWhatTheyNameWholeAndTheNextHandOverWorks) {
  const QByteArray path = Utf16Le("/b/Щи.lrx");
  const QByteArray seventyKiB(70 * 1024, 'a');
  // Two bytes per character make this exactly kMaxHandOverBytes long, the largest size accepted.
  // The 70 KiB above lie over it, and that connection is closed without an answer.
  const QByteArray longest = Utf16Le(QString(kMaxHandOverBytes / 2, 'x'));
  struct Case {
    const char* Name;
    QByteArray Bytes;
    int ChunkSize;
    bool CloseAfterWriting;
    std::string ChildSays;
    Strings Opened;
  };
  // The path has 9 characters, so its header announces 18 bytes. The case cut short sends 14 of
  // them and leaves, and nothing may open. The odd count of 7 bytes holds three whole characters,
  // so "abc" opens and the half character is dropped. A message with another tag is answered but
  // opens nothing. The tag is spelled out as 345, so a changed constant would be noticed here.
  const Case cases[] = {
      {"our tag", RawMessage(345, path.size(), path), 1 << 20, false, "answered", {"/b/Щи.lrx"}},
      {"in pieces", RawMessage(345, path.size(), path), 3, false, "answered", {"/b/Щи.lrx"}},
      {"another tag", RawMessage(344, path.size(), path), 1 << 20, false, "answered", {}},
      {"over 64 KiB", RawMessage(345, seventyKiB.size(), seventyKiB), 1 << 20, false, "closed", {}},
      {"64 KiB", RawMessage(345, longest.size(), longest), 1 << 20, false, "answered",
       {std::string(kMaxHandOverBytes / 2, 'x')}},
      {"cut short", RawMessage(345, path.size(), path.left(path.size() - 4)), 1 << 20, true, "sent", {}},
      {"header cut short", RawMessage(345, path.size(), {}).left(6), 1 << 20, true, "sent", {}},
      {"odd count", RawMessage(345, 7, Utf16Le("abcd").left(7)), 1 << 20, false, "answered", {"abc"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    FirstInstance first;
    ChildProcess sender = StartRawSender(c.Bytes, c.ChunkSize, c.CloseAfterWriting);
    EXPECT_EQ(WaitForLine(sender), c.ChildSays);
    EXPECT_EQ(sender.Wait(), 0);
    // A file opened late, after the sender has ended, would still be caught.
    QTest::qWait(50);
    // Compared whole, but not printed: one path is 32768 characters long.
    EXPECT_TRUE(first.Opened == c.Opened) << first.Opened.size() << " files opened";
    first.Opened.clear();
    // The same instance must still take an ordinary hand-over after the odd message.
    ExpectHandedOver(first, kBook);
  }
}

TEST_F(HandOverTest, SilentConnectionsOpenNothingAndTheNextHandOverWorks) {
  FirstInstance first;
  ChildProcess child = StartSilentConnections(100);
  EXPECT_EQ(WaitForLine(child), "done");
  EXPECT_EQ(child.Wait(), 0);
  // A connection that sends nothing still counts as one activation, so a hundred of them give a
  // hundred.
  EXPECT_TRUE(QTest::qWaitFor([&] { return first.Activations == 100; }, 60000));
  EXPECT_EQ(first.Opened, Strings{});
  ExpectHandedOver(first, kBook);
}

TEST_F(HandOverTest, AfterTheRunningInstanceIsKilledTheNextStartTakesOver) {
  // The large last number keeps the child listening until it is killed; with 2, as in the test
  // below, it ends after two files.
  ChildProcess killed = StartSecondInstance(true, "", 600, 1000);
  EXPECT_EQ(killed.ReadLine(), "Listener");
  EXPECT_EQ(killed.ReadLine(), "listening");
  killed.Kill(SIGKILL);
  // Wait reports a death by signal as 128 plus its number, here 128 + 9 = 137. SIGKILL cannot be
  // caught, so the child had no chance to clean up.
  EXPECT_EQ(killed.Wait(), 128 + SIGKILL);
  // Its socket is left behind; the next start removes it and listens.
  FirstInstance next;
  ExpectHandedOver(next, kBook);
}

TEST_F(HandOverTest, OfThreeStartsAtOnceOneRunsAndGetsTheOthersFiles) {
  const Strings books = {"/b/один.lrx", "/b/два.lrx", "/b/три.lrx"};
  std::vector<ChildProcess> starts;
  // No instance runs in the test process here: the three children settle among themselves who
  // listens, and that one ends after two files.
  for (const std::string& book : books) starts.push_back(StartSecondInstance(true, book, 600, 2));
  Strings roles;
  std::optional<std::size_t> listener;
  for (std::size_t i = 0; i < starts.size(); ++i) {
    // The role is the first line of every child, so reading them in starting order works whichever
    // child wins.
    roles.push_back(starts[i].ReadLine());
    if (roles.back() == "Listener") listener = i;
  }
  ASSERT_TRUE(listener);
  EXPECT_EQ(std::count(roles.begin(), roles.end(), "HandedOver"), 2);
  EXPECT_EQ(starts[*listener].ReadLine(), "listening");
  Strings opened = {starts[*listener].ReadLine(), starts[*listener].ReadLine()};
  Strings expected;
  for (std::size_t i = 0; i < books.size(); ++i)
    if (i != *listener) expected.push_back("open " + books[i]);
  // The two files may arrive in either order, so both lists are sorted before they are compared.
  std::sort(opened.begin(), opened.end());
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(opened, expected);
  for (ChildProcess& start : starts) EXPECT_EQ(start.Wait(), 0);
}

}  // namespace
}  // namespace larderix::test
