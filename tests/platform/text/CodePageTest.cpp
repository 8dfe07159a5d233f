#include "platform/text/CodePage.h"

#include <gtest/gtest.h>

#include <iostream>
#include <string>

#include "tests/support/ChildProcess.h"

namespace plat {
namespace {

using qdb::test::ChildProcess;

TEST(CodePage, EveryByteSurvivesTheRoundTrip) {
  const CodePage& page = CodePage::Cyrillic();
  std::string all;
  for (int b = 0; b < 256; ++b) all += static_cast<char>(b);
  EXPECT_EQ(page.ToAnsi(page.ToWide(all)), all);
  EXPECT_EQ(page.ToWide(0x98), u'\u0098');  // undefined in Windows-1251: its C1 control
}

TEST(CodePage, Windows1251Characters) {
  EXPECT_EQ(AnsiToWide("\xC0\xFF\xA8\xB8\xB9\x88"), u"АяЁё№€");
  EXPECT_EQ(WideToAnsi(u"Ёж 1€"), "\xA8\xE6 1\x88");
  EXPECT_EQ(WideToAnsi(u"é日😀"), "????");  // no byte for these: one '?' per UTF-16 unit
}

TEST(CodePage, EnginePageIsWindows1251AndStaysFixed) {
  EXPECT_EQ(CodePage::Engine().Number(), 1251u);
  EXPECT_TRUE(CodePage::SelectEngine(1251));
  EXPECT_FALSE(CodePage::SelectEngine(1252));
  EXPECT_EQ(CodePage::Engine().Number(), 1251u);
}

// Selects the page named by the first argument, then reports the engine page and how
// "é" (U+00E9) and the byte 0xE9 convert.
QDB_CHILD_SCENARIO(SelectEnginePage) {
  const bool selected = CodePage::SelectEngine(static_cast<unsigned>(std::stoul(args.at(0))));
  const bool again = CodePage::SelectEngine(1250);
  std::cout << selected << ' ' << again << ' ' << CodePage::Engine().Number() << ' '
            << static_cast<int>(static_cast<unsigned char>(WideToAnsi(u"é")[0])) << ' '
            << static_cast<int>(AnsiToWide("\xE9")[0]) << std::endl;
  return 0;
}

TEST(CodePage, AnotherPageCanBeChosenBeforeFirstUse) {
  struct Case {
    std::string Number;
    std::string Report;
  };
  const Case cases[] = {
      {"1252", "1 0 1252 233 233"},   // Western: é is 0xE9; a second choice is refused
      {"1250", "1 1 1250 233 233"},   // Central European has é at 0xE9 too
      {"932", "0 1 1250 233 233"},    // multi-byte: refused, the next choice wins
      {"12345", "0 1 1250 233 233"},  // unknown
      {"1251", "1 0 1251 63 1081"},   // default page: é has no byte, 0xE9 is й
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Number);
    ChildProcess child = ChildProcess::Start("SelectEnginePage", {c.Number});
    EXPECT_EQ(child.ReadLine(), c.Report);
    EXPECT_EQ(child.Wait(), 0);
  }
}

}  // namespace
}  // namespace plat
