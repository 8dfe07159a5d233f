// Components and their owners, database errors and the application's exception handler.

#include <gtest/gtest.h>

#include "platform/data/ApplicationExceptionHandler.h"
#include "platform/data/Component.h"
#include "platform/data/DatabaseError.h"
#include "tests/support/ErrorMessage.h"

namespace qdb::test {
namespace {

using namespace plat;

// Checks how components report insertion, removal and freeing, how database errors are prefixed
// with a component's name, and how exceptions reach the application's handler. The watcher appends
// its notifications and its own destruction to a list held by the test, so one sequence shows
// their order; without a list it records nothing. The handler is shared by the whole process, so
// the test that sets it also takes it out again.
class TWatcher : public TComponent {
public:
  using TComponent::TComponent;
  std::vector<std::string>* Events = nullptr;
  ~TWatcher() override {
    if (Events) Events->push_back("freed " + Name());
  }

protected:
  void Notification(TComponent* AComponent, TOperation Operation) override {
    if (Events) Events->push_back((Operation == TOperation::opInsert ? "insert " : "remove ") + AComponent->Name());
  }
};

TEST(ComponentTest, AnOwnerFreesWhatItOwnsAndHearsOfEveryChange) {
  std::vector<std::string> events;
  auto* owner = new TWatcher;
  owner->SetName("Owner");
  owner->Events = &events;
  auto* a = new TWatcher(owner);
  a->SetName("A");
  a->Events = &events;
  // Made without an owner and named before it is inserted, so its insertion is recorded as "insert
  // B".
  auto* b = new TWatcher;
  b->SetName("B");
  b->Events = &events;
  owner->InsertComponent(b);
  EXPECT_EQ(owner->ComponentCount(), 2);
  EXPECT_EQ(b->Owner(), owner);
  EXPECT_EQ(owner->Components(1), b);
  // Deleting an owned component takes it out of its owner, so the owner does not free it a second
  // time. A's watcher part is gone by the time the removal is announced, which leaves two
  // listeners, the owner and B.
  delete a;
  EXPECT_EQ(owner->ComponentCount(), 1);
  delete owner;
  // The owner and each component it owns hear of a change; A was not named yet when
  // it came in. A freed owner frees what it owns after its own destructor ran.
  EXPECT_EQ(events, (std::vector<std::string>{"insert ", "insert B", "insert B", "freed A", "remove A", "remove A",
                                              "freed Owner", "freed B"}));
}

TEST(ComponentTest, DatabaseErrorsNameTheirComponent) {
  TComponent named;
  named.SetName("T1");
  TComponent unnamed;
  EXPECT_EQ(MessageOf<EDatabaseError>([&] { DatabaseError("text", &named); }), "T1: text");
  EXPECT_EQ(MessageOf<EDatabaseError>([&] { DatabaseError("text", &unnamed); }), "text");
  EXPECT_EQ(MessageOf<Exception>([&] { DatabaseErrorFmt("Field '%s' not found", {"X"}); }), "Field 'X' not found");
}

TEST(ComponentTest, TheApplicationHandlerReceivesExceptionsWithTheirSender) {
  TComponent sender;
  std::string seen;
  SetApplicationExceptionHandler([&](TComponent* Sender, const std::exception& Error) {
    seen = std::string(Error.what()) + (Sender == &sender ? " from sender" : "");
  });
  HandleApplicationException(&sender, EDatabaseError("failed"));
  EXPECT_EQ(seen, "failed from sender");
  // The handler refers to locals of this test, so it must not outlive them. Without a handler the
  // message goes to stderr with a newline.
  SetApplicationExceptionHandler(nullptr);
  testing::internal::CaptureStderr();
  HandleApplicationException(&sender, EDatabaseError("to stderr"));
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "to stderr\n");
}

}  // namespace
}  // namespace qdb::test
