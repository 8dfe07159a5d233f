#pragma once
// Checks of raised engine errors: the native code and the whole message.

#include <gtest/gtest.h>

#include "engine/foundation/memory/QDBException.h"

namespace qdb::test {

// Runs call and returns the engine error it raised; fails the test when none comes.
template <class Call>
EQDBException Raised(Call call) {
  try {
    call();
  } catch (const EQDBException& e) {
    return e;
  }
  ADD_FAILURE() << "no EQDBException raised";
  return EQDBException(0, "none");
}

}  // namespace qdb::test

#define EXPECT_QDB_ERROR(statement, code, message)                             \
  do {                                                                         \
    ::qdb::EQDBException qdbError_ = ::qdb::test::Raised([&] { statement; });  \
    EXPECT_EQ(qdbError_.NativeError, code);                                    \
    EXPECT_EQ(qdbError_.Message(), message);                                   \
  } while (0)
