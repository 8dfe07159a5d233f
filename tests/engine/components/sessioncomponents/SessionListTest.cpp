// The session list and sessions: the default session, names and automatic names with
// their exact errors, activation and tokens, the session lock, and the engine's start
// and end.
#include <gtest/gtest.h>

#include <initializer_list>
#include <thread>

#include "engine/components/calcfields/QDBWideStringCells.h"
#include "engine/components/sessioncomponents/QDBDatabase.h"
#include "engine/components/sessioncomponents/QDBSession.h"
#include "engine/components/sessioncomponents/QDBSessionList.h"
#include "engine/components/sessioncomponents/QDBSessionTokens.h"
#include "platform/data/DatabaseError.h"
#include "tests/engine/components/EngineFixture.h"
#include "tests/support/QDBAsserts.h"
#include "tests/support/cursor/TestTableDataSet.h"

namespace qdb::test {
namespace {

using SessionListTest = EngineTest;

// The message of the framework's database error Statement raises.
template <class Statement>
std::string DatabaseErrorOf(Statement statement) {
  // Other exception types pass through and fail the test, so a wrong kind of error is not mistaken
  // for a message.
  try {
    statement();
  } catch (const plat::EDatabaseError& e) {
    return e.Message();
  }
  // This text equals none of the expected messages, so a statement that raises nothing fails the
  // comparison.
  return "<nothing raised>";
}

// A session component on an owner, freed with it.
TQDBSession& NamedSession(plat::TComponent& Owner, const std::string& ComponentName) {
  auto* session = new TQDBSession(&Owner);
  // The component name matters to the tests: it starts the error messages, as in "S1: ...", and
  // the automatic session names.
  session->SetName(ComponentName);
  return *session;
}

TEST_F(SessionListTest, TheDefaultSessionIsFoundByAnEmptyNameAndInAnyCase) {
  TQDBSessionList& list = SessionList();
  TQDBSession& defaultSession = DefaultSession();
  EXPECT_TRUE(defaultSession.IsDefault());
  EXPECT_EQ(defaultSession.SessionName(), "Default");
  for (const char* name : {"", "default", "DEFAULT", "Default"}) EXPECT_EQ(list.FindSession(name), &defaultSession);
  // Looking up an unknown name gives null from FindSession, while SessionByName raises.
  EXPECT_EQ(list.FindSession("Other"), nullptr);
  EXPECT_QDB_ERROR(list.SessionByName("Other"), 20002, "Invalid session name 'Other' - Native error: 20002");
}

TEST_F(SessionListTest, NamesAreUniqueRegardlessOfCaseAndChangedOnlyWhileInactive) {
  plat::TComponent form;
  TQDBSession& s1 = NamedSession(form, "S1");
  // The comparison ignores case, so "DEFAULT" collides with the default session's "Default".
  EXPECT_EQ(DatabaseErrorOf([&] { s1.SetSessionName("DEFAULT"); }), "S1: Duplicate session name 'DEFAULT'");
  s1.SetSessionName("Kitchen");
  EXPECT_EQ(SessionList().FindSession("KITCHEN"), &s1);
  s1.Open();
  EXPECT_EQ(DatabaseErrorOf([&] { s1.SetSessionName("Pantry"); }),
            "S1: Cannot perform this operation on an active session");
  s1.Close();
  // An empty name is accepted while the session is inactive; the refusal comes when it is opened.
  s1.SetSessionName("");
  EXPECT_EQ(DatabaseErrorOf([&] { s1.Open(); }), "S1: Session name missing");
  plat::TStringList names;
  SessionList().GetSessionNames(names);
  // The unnamed session is still listed, as an empty string after "Default".
  ASSERT_EQ(names.Count(), 2);
  EXPECT_EQ(names[0], "Default");
  EXPECT_EQ(names[1], "");
}

TEST_F(SessionListTest, AutomaticNamesTakeTheLowestFreeNumberAndGiveItBack) {
  // Each session with automatic names needs an owner of its own, since a second session beside it
  // is refused.
  plat::TComponent form1, form2, form3;
  TQDBSession& sess = NamedSession(form1, "Sess");
  sess.SetAutoSessionName(true);
  // The name is the component name, an underscore and the number, here 1 as the first one free.
  EXPECT_EQ(sess.SessionName(), "Sess_1");
  sess.SetAutoSessionName(true);  // the value it has: no second number
  TQDBSession& other = NamedSession(form2, "Other");
  other.SetAutoSessionName(true);
  EXPECT_EQ(other.SessionName(), "Other_2");
  EXPECT_EQ(DatabaseErrorOf([&] { sess.SetSessionName("Manual"); }),
            "Sess: Cannot modify SessionName while AutoSessionName is enabled");
  // Turned off, Sess gives its number back; turned off again, it frees nobody else's.
  sess.SetAutoSessionName(false);
  // Other still holds 2, so the 1 that Sess gave back is the lowest free number.
  TQDBSession& third = NamedSession(form3, "Third");
  third.SetAutoSessionName(true);
  EXPECT_EQ(third.SessionName(), "Third_1");
  // Number 1 now belongs to Third. Were it freed by this second turning off, Fourth would get 1
  // instead of 3.
  sess.SetAutoSessionName(false);
  {
    // The block ends the life of form4 and with it Fourth, so number 3 is free again afterwards.
    plat::TComponent form4;
    TQDBSession& fourth = NamedSession(form4, "Fourth");
    fourth.SetAutoSessionName(true);
    EXPECT_EQ(fourth.SessionName(), "Fourth_3");
  }
  // A freed session gives its number back.
  delete &other;
  // Third holds 1, while 2 and 3 are free after Other and Fourth are gone, so Fifth takes 2.
  plat::TComponent form5;
  TQDBSession& fifth = NamedSession(form5, "Fifth");
  fifth.SetAutoSessionName(true);
  EXPECT_EQ(fifth.SessionName(), "Fifth_2");
  // Renaming the component renames the session.
  fifth.SetName("Renamed");
  // The number stays with the session; the part before the underscore follows the component.
  EXPECT_EQ(fifth.SessionName(), "Renamed_2");
}

TEST_F(SessionListTest, ComponentsPutIntoTheOwnerTakeTheAutomaticName) {
  plat::TComponent form;
  TQDBSession& sess = NamedSession(form, "Sess");
  // The database and the data set are locals, so the test takes them out of form again instead of
  // leaving them for it to free.
  TQDBDatabase database;
  database.SetDatabaseName("Pantry");
  TestTableDataSet dataSet;
  form.InsertComponent(&dataSet);
  EXPECT_EQ(dataSet.SessionName(), "") << "without AutoSessionName nothing changes";
  form.RemoveComponent(&dataSet);
  sess.SetAutoSessionName(true);
  for (plat::TComponent* component : std::initializer_list<plat::TComponent*>{&dataSet, &database})
    form.InsertComponent(component);
  EXPECT_EQ(dataSet.SessionName(), sess.SessionName());
  EXPECT_EQ(database.SessionName(), sess.SessionName());
  // The database changes session as well as name: sess now finds it and the default session no
  // longer does.
  EXPECT_EQ(database.Session(), &sess);
  EXPECT_EQ(sess.FindDatabase("Pantry"), &database);
  EXPECT_EQ(DefaultSession().FindDatabase("Pantry"), nullptr);
  for (plat::TComponent* component : std::initializer_list<plat::TComponent*>{&dataSet, &database})
    form.RemoveComponent(component);
}

TEST_F(SessionListTest, AnOwnerHoldsOneSessionWithAutomaticNames) {
  plat::TComponent form;
  TQDBSession& first = NamedSession(form, "First");
  TQDBSession& second = NamedSession(form, "Second");
  EXPECT_EQ(DatabaseErrorOf([&] { second.SetAutoSessionName(true); }),
            "Second: Cannot enable AutoSessionName property with more than one session on a form or data-module");
  // With Second gone, First is the one session on form and may turn automatic names on.
  delete &second;
  first.SetAutoSessionName(true);
  // Here the order is reversed: automatic names are already on, so the constructor of a further
  // session raises.
  EXPECT_EQ(DatabaseErrorOf([&] { TQDBSession third(&form); }),
            "Cannot add a session to the form or data-module while session 'First' has AutoSessionName enabled");
  // The failed construction must leave nothing behind in form, so First remains its single
  // component.
  EXPECT_EQ(form.ComponentCount(), 1);
}

TEST_F(SessionListTest, ActivatingASessionActivatesTheDefaultOneFirstAndGivesEachItsToken) {
  TQDBSession& defaultSession = DefaultSession();
  TQDBSession& kitchen = SessionList().OpenSession("Kitchen");
  EXPECT_TRUE(kitchen.Active());
  EXPECT_TRUE(defaultSession.Active());
  // A name differing in case opens the existing session and creates no second one.
  EXPECT_EQ(&SessionList().OpenSession("kitchen"), &kitchen);
  EXPECT_NE(kitchen.Handle(), defaultSession.Handle());
  // The engine token is the default session's handle, not that of the session opened last.
  EXPECT_EQ(GetEngineToken(), defaultSession.Handle());
  // Called for its side effect: asking for a session's handle makes that session the current one,
  // which the next line checks.
  kitchen.Handle();
  EXPECT_EQ(SessionList().CurrentSession(), &kitchen);
  kitchen.Close();
  // Closing the current session hands the role back to the default one.
  EXPECT_EQ(SessionList().CurrentSession(), &defaultSession);
  // Closing the default session ends the engine token until it is opened again.
  defaultSession.Close();
  EXPECT_QDB_ERROR(GetEngineToken(), 20007, "Database Engine is not initialized - Native error: 20007");
  // Opening another session activates the closed default session again, and the engine token
  // returns with it.
  kitchen.Open();
  EXPECT_TRUE(defaultSession.Active());
  EXPECT_EQ(GetEngineToken(), defaultSession.Handle());
}

TEST_F(SessionListTest, ALockThatCannotMakeItsSessionCurrentIsGivenBack) {
  // Without a name the session cannot be activated, so LockSession raises instead of returning
  // with the lock held.
  TQDBSession unnamed;
  EXPECT_EQ(DatabaseErrorOf([&] { unnamed.LockSession(); }), "Session name missing");
  bool taken = false;
  // The attempt needs another thread because the lock is recursive: on this thread it would
  // succeed even if LockSession had kept it.
  std::thread other([&] {
    taken = SessionLock().try_lock();
    if (taken) SessionLock().unlock();
  });
  // The join makes the plain bool taken readable here.
  other.join();
  EXPECT_TRUE(taken);
  DefaultSession().LockSession();
  DefaultSession().LockSession();  // the same thread may take it again
  // Each LockSession is paired with one UnlockSession, so two are needed.
  DefaultSession().UnlockSession();
  DefaultSession().UnlockSession();
}

TEST_F(SessionListTest, OnStartupHearsTheActivation) {
  TQDBSession session;
  session.SetSessionName("Pantry");
  int calls = 0;
  // The handler runs once for each activation: open, close, open gives 2 calls.
  session.OnStartup = [&](TQDBSession& Started) {
    EXPECT_EQ(&Started, &session);
    ++calls;
  };
  session.Open();
  session.Close();
  session.Open();
  EXPECT_EQ(calls, 2);
}

// A plain TEST without the fixture, because the engine must not be running at the start and the
// test counts starts and ends itself.
TEST(SessionListLifetimeTest, OnlyTheFirstStartAndTheLastEndWorkAndNothingRemains) {
  EXPECT_FALSE(SessionListExists());
  InitializeEngine();
  TQDBSession* defaultSession = &DefaultSession();
  InitializeEngine();
  EXPECT_EQ(&DefaultSession(), defaultSession);
  SessionList().OpenSession("Kitchen");
  // The cell is there to be counted: it must outlive the first FinalizeEngine, just as the
  // sessions do.
  CalcFieldWideStrings().NewCell() = u"Щи";
  FinalizeEngine();
  // Two starts and one end leave the engine running, with Default and Kitchen still listed.
  EXPECT_EQ(SessionList().Count(), 2);
  EXPECT_EQ(CalcFieldWideStrings().Count(), 1);
  // The second end matches the first start and tears everything down, so defaultSession must not
  // be used from here on.
  FinalizeEngine();
  EXPECT_FALSE(SessionListExists());
  EXPECT_EQ(CurrentToken(), nullptr);
  EXPECT_QDB_ERROR(GetEngineToken(), 20007, "Database Engine is not initialized - Native error: 20007");
  // Once the engine has ended, the accessors raise rather than create their objects anew.
  EXPECT_QDB_ERROR(SessionList(), 20007, "Database Engine is not initialized - Native error: 20007");
  EXPECT_QDB_ERROR(CalcFieldWideStrings(), 20007, "Database Engine is not initialized - Native error: 20007");
  EXPECT_QDB_ERROR(DatabaseDataList(), 20007, "Database Engine is not initialized - Native error: 20007");
}

}  // namespace
}  // namespace qdb::test
