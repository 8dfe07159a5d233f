/*
 * Checks that new GUIDs are random version 4 ones that do not repeat, and that their text form
 * shows the fields in order.
 */
#include "platform/os/GUID.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace plat {
namespace {

// Whether text has the shape {XXXXXXXX-XXXX-4XXX-YXXX-XXXXXXXXXXXX}: upper-case hex
// digits, version 4, and Y one of 8, 9, A, B (variant 1).
bool IsVersion4Text(const std::string& text) {
  // A star stands for any hex digit and v for the variant digit; everything else, the version's 4
  // included, must match exactly.
  const std::string shape = "{********-****-4***-v***-************}";
  if (text.size() != shape.size()) return false;
  for (size_t i = 0; i < shape.size(); ++i) {
    const char c = text[i];
    const bool hex = (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F');
    const bool fits = shape[i] == '*' ? hex : shape[i] == 'v' ? std::string("89AB").find(c) != std::string::npos
                                                              : c == shape[i];
    if (!fits) return false;
  }
  return true;
}

TEST(GUID, IsARandomVersion4GUIDInUpperCaseBraces) {
  std::set<std::string> texts;
  for (int i = 0; i < 200; ++i) {
    const std::string text = GUIDToString(CreateGUID());
    ASSERT_TRUE(IsVersion4Text(text)) << text;
    texts.insert(text);
  }
  EXPECT_EQ(texts.size(), 200u);
}

TEST(GUID, TextShowsTheFieldsInOrder) {
  // Small values such as 0x00EF show that leading zeros are kept; the eight bytes follow in array
  // order, with a dash after the second.
  const TGUID guid{0x0123ABCD, 0x00EF, 0x4A5B, {0x8C, 0x0D, 0x01, 0x02, 0x03, 0x04, 0x05, 0xFF}};
  EXPECT_EQ(GUIDToString(guid), "{0123ABCD-00EF-4A5B-8C0D-0102030405FF}");
}

}  // namespace
}  // namespace plat
