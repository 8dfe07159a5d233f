#pragma once
// The message of an error of a given class that a call raises, for comparing whole
// texts in a table of cases.

#include <gtest/gtest.h>

#include <string>

namespace qdb::test {

// Fails the test and gives "" when the call returns normally; other exceptions pass.
template <class Error, class Call>
std::string MessageOf(Call call) {
  try {
    call();
  } catch (const Error& e) {
    return e.Message();
  }
  ADD_FAILURE() << "nothing raised";
  return {};
}

}  // namespace qdb::test
