// Hyperlink targets: web addresses in any letter case, "recipe:" and an ID as the
// platform's integer parse reads it, and the targets that do nothing.
#include <gtest/gtest.h>

#include <QString>

#include "app/bookwindow/LinkTarget.h"

namespace larderix::test {
namespace {

TEST(LinkTargetTest, TargetsAreReadByTheirScheme) {
  struct TCase {
    std::u16string Link;
    TLinkKind Kind;
    std::int32_t ID;
  };
  const TCase cases[] = {
      {u"http://x", TLinkKind::lkWeb, 0},
      {u"HTTP://x", TLinkKind::lkWeb, 0},
      {u"https://x", TLinkKind::lkWeb, 0},
      {u"hTtPs:x", TLinkKind::lkWeb, 0},
      {u"http", TLinkKind::lkNone, 0},
      {u"ftp:x", TLinkKind::lkNone, 0},
      {u"", TLinkKind::lkNone, 0},
      {u"mailto:a@b", TLinkKind::lkNone, 0},
      {u"recipe:12", TLinkKind::lkRecipe, 12},
      {u"RECIPE:70000", TLinkKind::lkRecipe, 70000},
      {u"Recipe:  -3", TLinkKind::lkRecipe, -3},
      {u"recipe:999999", TLinkKind::lkRecipe, 999999},
      {u"recipe:abc", TLinkKind::lkBadRecipe, 0},
      {u"recipe:", TLinkKind::lkBadRecipe, 0},
      {u"recipe:12 ", TLinkKind::lkBadRecipe, 0},
      {u"recipe:99999999999", TLinkKind::lkBadRecipe, 0},
      {u"recipe:١٢", TLinkKind::lkBadRecipe, 0},  // digits of another script
      {u"recipe" , TLinkKind::lkNone, 0},
      // Only the first hundred characters after the scheme are read.
      {u"recipe:" + std::u16string(99, u'0') + u"7x", TLinkKind::lkRecipe, 7},
      {u"recipe:" + std::u16string(100, u'0') + u"7", TLinkKind::lkRecipe, 0},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(QString::fromStdU16String(c.Link).toStdString());
    const TLinkTarget target = ParseLinkTarget(c.Link);
    EXPECT_EQ(int(target.Kind), int(c.Kind));
    EXPECT_EQ(target.ID, c.ID);
  }
}

}  // namespace
}  // namespace larderix::test
