// The engine's single-byte texts as the windows show them, and back.
#include "app/progress/EngineText.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/text/CodePage.h"

namespace larderix::test {
namespace {

TEST(EngineText, EveryByteBecomesItsCharacterOfTheEnginePage) {
  std::string every;
  for (int byte = 0; byte < 256; ++byte) every += char(byte);
  const QString text = EngineText(every);
  const std::u16string wide = plat::AnsiToWide(every);
  // Unequal lengths stop the test here, so the loop cannot index past the end of text.
  ASSERT_EQ(text.size(), qsizetype(wide.size()));
  for (std::size_t i = 0; i < wide.size(); ++i) EXPECT_EQ(text[qsizetype(i)].unicode(), wide[i]) << "byte " << i;
  EXPECT_TRUE(EngineText("").isEmpty());
  // The space ends the last hex escape; a digit directly after \xf9 would be read as part of it.
  EXPECT_EQ(EngineText("\xc1\xee\xf0\xf9 1"), QString("Борщ 1"));
  EXPECT_EQ(ToEngineText(QString("Борщ 1")), "\xc1\xee\xf0\xf9 1");
}

}  // namespace
}  // namespace larderix::test
