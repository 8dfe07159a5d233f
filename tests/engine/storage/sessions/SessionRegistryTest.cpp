// A connection's registry of named objects: one object per name or ID, the newest.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "tests/engine/storage/sessions/TestSession.h"

namespace qdb {
namespace {

// Answers -999 both when the ID is unknown and when the object is of another type; the tests store
// no such value, so it cannot be mistaken for a real one.
std::int64_t SequenceValue(TQDBBaseSession& Session, std::int32_t ID) {
  auto* value = dynamic_cast<TQDBSessionNamedObjectSequenceValue*>(Session.GetObjectByID(ID));
  return value == nullptr ? -999 : value->Value();
}

TEST(SessionRegistry, ANewSessionIsEmptyAndOutsideATransaction) {
  test::TTestSession session;
  EXPECT_EQ(session.SessionID, -1);
  EXPECT_FALSE(session.InTransaction);
  EXPECT_EQ(session.GetObjectByID(1), nullptr);
  EXPECT_EQ(session.GetObjectByName(""), nullptr);
}

// Registering ID 12 a second time must leave 6, not 5, and must not touch ID 13. Deleting an ID
// that was never registered is harmless.
TEST(SessionRegistry, ASequenceValueReplacesTheOneOfItsID) {
  test::TTestSession session;
  session.SetObject(std::make_unique<TQDBSessionNamedObjectSequenceValue>(12, 5));
  session.SetObject(std::make_unique<TQDBSessionNamedObjectSequenceValue>(13, 7));
  session.SetObject(std::make_unique<TQDBSessionNamedObjectSequenceValue>(12, 6));
  EXPECT_EQ(SequenceValue(session, 12), 6);
  EXPECT_EQ(SequenceValue(session, 13), 7);
  session.DeleteObject(12);
  EXPECT_EQ(session.GetObjectByID(12), nullptr);
  session.DeleteObject(99);
  EXPECT_EQ(SequenceValue(session, 13), 7);
}

TEST(SessionRegistry, ObjectsByNameAndByIDNeverReplaceEachOther) {
  test::TTestSession session;
  session.SetObject(std::make_unique<TQDBSessionNamedObjectSequenceValue>(4, 1));
  // An object made from an ID has an empty name, so this one shares its name with the sequence
  // value 4, yet must not replace it.
  session.SetObject(std::make_unique<TQDBSessionNamedObject>(""));
  session.SetObject(std::make_unique<TQDBSessionNamedObject>("Seq"));
  EXPECT_EQ(SequenceValue(session, 4), 1);
  // The lookup ignores case, while the object keeps the spelling it was created with.
  TQDBSessionNamedObject* named = session.GetObjectByName("SEQ");
  ASSERT_NE(named, nullptr);
  EXPECT_EQ(named->Name(), "Seq");
  EXPECT_EQ(named->ObjectID(), -1);

  // Differs from "Seq" in case alone, so it replaces that object, and its own spelling is what
  // remains.
  session.SetObject(std::make_unique<TQDBSessionNamedObject>("sEq"));
  EXPECT_EQ(session.GetObjectByName("seq")->Name(), "sEq");
  // Longer names are cut to 255 characters.
  EXPECT_EQ(TQDBSessionNamedObject(std::string(300, 'n')).Name().size(), 255u);
  EXPECT_EQ(TQDBSessionNamedObject(9).Name(), "");
}

TEST(SessionRegistry, RegisteringTheRegisteredObjectKeepsIt) {
  test::TTestSession session;
  session.SetObject(std::make_unique<TQDBSessionNamedObjectSequenceValue>(12, 5));
  // The registry still owns this object, so for a moment two owners hold the same pointer.
  // SetObject has to notice that; if it freed the old entry first, it would store a dangling
  // pointer.
  session.SetObject(std::unique_ptr<TQDBSessionNamedObject>(session.GetObjectByID(12)));
  EXPECT_EQ(SequenceValue(session, 12), 5);
  session.SetObject(std::make_unique<TQDBSessionNamedObject>("Seq"));
  session.SetObject(std::unique_ptr<TQDBSessionNamedObject>(session.GetObjectByName("Seq")));
  EXPECT_EQ(session.GetObjectByName("seq")->Name(), "Seq");
}

}  // namespace
}  // namespace qdb
