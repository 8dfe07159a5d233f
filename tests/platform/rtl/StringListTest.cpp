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

TEST(StringListTest, InsertDeleteObjectsAndText) {
  TStringList list;
  int marker = 0;
  list.Add("b");
  list.Insert(0, "a");
  list.AddObject("c", &marker);
  EXPECT_EQ(list.Text(), "a\nb\nc\n");
  EXPECT_EQ(list.Objects(2), &marker);
  EXPECT_EQ(list.Objects(0), nullptr);
  list.Delete(1);
  EXPECT_EQ(list.Text(), "a\nc\n");
  EXPECT_THROW(list.Insert(3, "x"), EStringListError);
  EXPECT_THROW(list.Delete(2), EStringListError);
  list.SetText("select *\r\nfrom T\rwhere\n\nA");
  ASSERT_EQ(list.Count(), 5);
  EXPECT_EQ(list[0], "select *");
  EXPECT_EQ(list[3], "");
  EXPECT_EQ(list[4], "A");
  TStringList copy;
  copy.Assign(list);
  EXPECT_EQ(copy.Text(), list.Text());
}

TEST(StringListTest, ChangeNoticesComeOnceForAnUpdate) {
  TStringList list;
  int changes = 0;
  list.OnChange = [&](TStrings&) { ++changes; };
  list.Add("a");
  list.Clear();
  list.Clear();  // nothing to clear: no change
  EXPECT_EQ(changes, 2);
  list.BeginUpdate();
  list.Add("a");
  list.Add("b");
  list.Delete(0);
  EXPECT_EQ(changes, 2);
  list.EndUpdate();
  EXPECT_EQ(changes, 3);
  list.SetText("x\ny");
  EXPECT_EQ(changes, 4);
  TStringList other;
  other.Add("z");
  list.Assign(other);
  EXPECT_EQ(changes, 5);
}

}  // namespace
}  // namespace plat
