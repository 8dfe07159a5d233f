#include "platform/rtl/StringList.h"

#include <gtest/gtest.h>

namespace plat {
namespace {

TEST(StringListTest, AddsInOrderAndFindsWithoutRegardToCase) {
  TStringList list;
  EXPECT_EQ(list.Add("NAME"), 0);
  EXPECT_EQ(list.Add("\xE8\xEC\xFF"), 1);  // "имя" in Windows-1251
  EXPECT_EQ(list.Count(), 2);
  EXPECT_EQ(list[1], "\xE8\xEC\xFF");
  EXPECT_EQ(list.IndexOf("name"), 0);
  EXPECT_EQ(list.IndexOf("\xC8\xCC\xDF"), 1);  // "ИМЯ"
  EXPECT_EQ(list.IndexOf("other"), -1);
  list.Clear();
  EXPECT_EQ(list.Count(), 0);
}

TEST(StringListTest, IndexOutsideTheListRaises) {
  TStringList list;
  list.Add("A");
  for (int index : {-1, 1}) {
    try {
      list.Strings(index);
      FAIL() << index;
    } catch (const EStringListError& e) {
      EXPECT_EQ(e.Message(), "List index out of bounds (" + std::to_string(index) + ")");
    }
  }
}

}  // namespace
}  // namespace plat
