/*
 * Checks the text that EQDBException builds from a code, a message and optional arguments, and
 * that it can be caught as plat::Exception. Each case is thrown for real, then its code and both
 * forms of its text are compared.
 */
#include "engine/foundation/memory/QDBException.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>

namespace qdb {
namespace {

struct MessageCase {
  // A function rather than a finished exception, so that each one is built in the throw
  // expression.
  std::function<EQDBException()> Make;
  std::int32_t Code;
  std::string Message;
};

TEST(EQDBException, MessageCarriesTheNativeErrorCode) {
  // Without an argument list the code is padded with zeros and '%' is left alone; with a list,
  // even an empty one, it is padded with blanks: "02011" against " 2011". Too few arguments or a
  // wrong type keep the raw text and add a notice.
  const MessageCase cases[] = {
      {[] { return EQDBException(30286, "Cannot allocate 0 bytes"); }, 30286,
       "Cannot allocate 0 bytes - Native error: 30286"},
      {[] { return EQDBException(2011, "Syntax error"); }, 2011, "Syntax error - Native error: 02011"},
      {[] { return EQDBException(10000, "Value %d stays as written"); }, 10000,
       "Value %d stays as written - Native error: 10000"},
      {[] { return EQDBException(30004, "Memory limit exceeded (Limit = %d bytes)", {std::int64_t{1048576}}); }, 30004,
       "Memory limit exceeded (Limit = 1048576 bytes) - Native error: 30004"},
      {[] { return EQDBException(2156, "Unexpected '%s'", {"FROM"}); }, 2156,
       "Unexpected 'FROM' - Native error:  2156"},
      {[] { return EQDBException(2011, "No arguments", {}); }, 2011, "No arguments - Native error:  2011"},
      {[] { return EQDBException(10394, "Invalid bit no = %d, number of bits = %d", {5}); }, 10394,
       "Invalid bit no = %d, number of bits = %d Arguments are invalid! - Native error: 10394"},
      {[] { return EQDBException(30051, "Cannot convert %d", {"text"}); }, 30051,
       "Cannot convert %d Arguments are invalid! - Native error: 30051"},
  };
  for (const MessageCase& c : cases) {
    SCOPED_TRACE(c.Message);
    try {
      throw c.Make();
    } catch (const EQDBException& e) {
      EXPECT_EQ(e.NativeError, c.Code);
      EXPECT_EQ(e.Message(), c.Message);
      EXPECT_STREQ(e.what(), c.Message.c_str());
    }
  }
}

TEST(EQDBException, IsCaughtAsTheRootException) {
  try {
    throw EQDBException(20001, "Index is damaged");
  } catch (const plat::Exception& e) {
    EXPECT_EQ(e.Message(), "Index is damaged - Native error: 20001");
  }
}

}  // namespace
}  // namespace qdb
