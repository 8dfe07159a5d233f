// The engine error: the text of each code and the message built from it.
#include <gtest/gtest.h>

#include <string>

#include "engine/components/errors/QDBEngineError.h"

namespace qdb::test {
namespace {

// Pins down how an engine error code turns into text and into an exception. The table fixes the
// text of each code and the message built around it, and the later tests cover raising the error
// directly and raising it only when a code is not zero.
TEST(EngineErrorTest, EachCodeCarriesItsTextAndMessage) {
  struct Case {
    std::int32_t Code;
    const char* Given;
    const char* Text;
  };
  // Only -8 uses the text passed in; elsewhere "ignored" must not show up. Codes without a text,
  // such as -14 and 5, give an empty one, so their message ends with the blank after the number.
  const Case cases[] = {
      {-1, "ignored", "Error adding record"},
      {-2, "", "Error updating record"},
      {-3, "", "Error deleting record"},
      {-4, "", "Error updating record - record was modified by other process"},
      {-5, "", "Error deleting record - record was modified by other process"},
      {-6, "", "Error updating record - record was deleted by other process"},
      {-7, "", "Error deleting record - record was deleted by other process"},
      {-8, "Field 'NAME' is required", "Field 'NAME' is required"},
      {-9, "", "Cannot update record in temporary mode"},
      {-10, "", "Cannot delete record in temporary mode"},
      {-11, "", "Cannot cancel operation in temporary mode"},
      {-12, "ignored", "Record is locked"},
      {-13, "", "Table is locked"},
      {-14, "ignored", ""},
      {0, "ignored", ""},
      {5, "ignored", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Code);
    const EQDBEngineError error(c.Code, c.Given);
    EXPECT_EQ(error.ErrorCode(), c.Code);
    EXPECT_EQ(error.ErrorMessage(), c.Text);
    EXPECT_EQ(error.Message(), "Quillstore Engine Error # " + std::to_string(c.Code) + " " + c.Text);
  }
}

TEST(EngineErrorTest, IsADatabaseErrorOfTheFramework) {
  try {
    RaiseEngineError(-12, "");
    FAIL() << "nothing raised";
  } catch (const plat::EDatabaseError& error) {
    EXPECT_STREQ(error.what(), "Quillstore Engine Error # -12 Record is locked");
  }
}

TEST(EngineErrorTest, CheckRaisesForEveryCodeButZero) {
  EXPECT_NO_THROW(CheckEngineError(0, "x"));
  // -9 has a text of its own and 5 has none. Both must raise, so a missing text does not count as
  // success.
  for (const std::int32_t code : {-9, 5}) {
    SCOPED_TRACE(code);
    try {
      CheckEngineError(code, "x");
      FAIL() << "nothing raised";
    } catch (const EQDBEngineError& error) {
      EXPECT_EQ(error.ErrorCode(), code);
    }
  }
}

}  // namespace
}  // namespace qdb::test
