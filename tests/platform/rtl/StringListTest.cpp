/*
 * Checks the string list: adding, finding and removing items, change notices, and the conversion
 * to and from line text and delimited text. Items are byte strings, and searching ignores case for
 * Cyrillic letters as well. Notices are counted through a callback, and delimited text is written
 * and read back to show that nothing is lost.
 */
#include "platform/rtl/StringList.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace plat {
namespace {

TEST(StringListTest, AddsInOrderAndFindsWithoutRegardToCase) {
  TStringList list;
  EXPECT_EQ(list.Add("NAME"), 0);
  EXPECT_EQ(list.Add("\xE8\xEC\xFF"), 1);  // "имя" in Windows-1251
  EXPECT_EQ(list.Count(), 2);
  EXPECT_EQ(list[1], "\xE8\xEC\xFF");
  EXPECT_EQ(list.IndexOf("name"), 0);
  // The upper-case bytes differ from the stored ones, so the search must fold case by code page,
  // not just for ASCII.
  EXPECT_EQ(list.IndexOf("\xC8\xCC\xDF"), 1);  // "ИМЯ"
  EXPECT_EQ(list.IndexOf("other"), -1);
  list.Clear();
  EXPECT_EQ(list.Count(), 0);
}

TEST(StringListTest, IndexOutsideTheListRaises) {
  TStringList list;
  list.Add("A");
  // With one item, these are the nearest indexes outside the list on either side.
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
  // The pointer refers to a local variable, so the list may keep it but must not free it.
  list.AddObject("c", &marker);
  EXPECT_EQ(list.Text(), "a\nb\nc\n");
  EXPECT_EQ(list.Objects(2), &marker);
  EXPECT_EQ(list.Objects(0), nullptr);
  list.Delete(1);
  EXPECT_EQ(list.Text(), "a\nc\n");
  // Two items are left, so 3 is beyond the end for Insert and 2 names no item for Delete.
  EXPECT_THROW(list.Insert(3, "x"), EStringListError);
  EXPECT_THROW(list.Delete(2), EStringListError);
  // CR LF, a lone CR and a lone LF each end one line. The doubled LF leaves an empty fourth line,
  // and the last line needs no ending, which makes five.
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
  // Notices are held back from here; the three edits below are reported as one at EndUpdate.
  list.BeginUpdate();
  list.Add("a");
  list.Add("b");
  list.Delete(0);
  EXPECT_EQ(changes, 2);
  list.EndUpdate();
  EXPECT_EQ(changes, 3);
  // Replacing the text touches several lines but counts as one change, and so does Assign below.
  list.SetText("x\ny");
  EXPECT_EQ(changes, 4);
  TStringList other;
  other.Add("z");
  list.Assign(other);
  EXPECT_EQ(changes, 5);
}

std::vector<std::string> Items(const TStrings& List) {
  std::vector<std::string> items;
  for (int i = 0; i < List.Count(); ++i) items.push_back(List[i]);
  return items;
}

TEST(StringListTest, DelimitedTextQuotesOnlyWhatWouldSplit) {
  struct Case {
    std::vector<std::string> Items;
    std::string Text;
  };
  // An item is quoted if it holds a comma, a quote, a blank or a control character, and quotes
  // inside it are doubled. An empty item among others stays bare, but a lone one needs quotes to
  // differ from an empty list.
  const Case cases[] = {
      {{}, ""},
      {{"a", "b"}, "a,b"},
      {{"/home/u/Мои книги/суп.lrx", "b"}, "\"/home/u/Мои книги/суп.lrx\",b"},
      {{"a,b", "say \"hi\"", " lead", "tab\there"}, "\"a,b\",\"say \"\"hi\"\"\",\" lead\",\"tab\there\""},
      {{"a", "", "c"}, "a,,c"},
      {{""}, "\"\""},  // one empty string, not an empty list
      {{"x\x01y"}, "\"x\x01y\""},
  };
  for (const Case& c : cases) {
    TStringList list;
    for (const std::string& item : c.Items) list.Add(item);
    EXPECT_EQ(list.DelimitedText(), c.Text);
    TStringList back;
    // Reading the text back must restore the same items.
    back.SetDelimitedText(c.Text);
    EXPECT_EQ(Items(back), c.Items) << c.Text;
  }
}

TEST(StringListTest, DelimitedTextReadingSplitsAtBlanksOutsideQuotes) {
  struct Case {
    std::string Text;
    std::vector<std::string> Items;
  };
  // Blanks separate items as commas do, and blanks around a comma add no empty item. A comma at
  // the very end gives a last empty item, but not when a blank follows it. A closing quote ends
  // its item even without a separator, and an unclosed one runs to the end of the text.
  const Case cases[] = {
      {"a b,c", {"a", "b", "c"}},
      {"  a ,  b  ", {"a", "b"}},
      {"a,", {"a", ""}},
      {"a, ", {"a"}},
      {",a", {"", "a"}},
      {"\"a\"b,c", {"a", "b", "c"}},
      {"\"open, never closed", {"open, never closed"}},
      {"\"\"\"\"", {"\""}},
      {"\t\r\n", {}},
  };
  for (const Case& c : cases) {
    TStringList list;
    list.SetDelimitedText(c.Text);
    EXPECT_EQ(Items(list), c.Items) << c.Text;
  }
}

}  // namespace
}  // namespace plat
