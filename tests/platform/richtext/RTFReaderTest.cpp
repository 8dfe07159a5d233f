// The RTF reader: hand-written inputs in data/rtf/, one per group of control words, and
// fixtures written by other programs, each read into a fresh sheet and compared with
// its printed dump (data/rtf/<name>.dump; QDB_UPDATE_GOLDEN=1 rewrites them); bad
// inputs refused with the sheet untouched.

#include <algorithm>
#include <filesystem>

#include <gtest/gtest.h>

#include "platform/richtext/RTFTableBuilder.h"
#include "tests/platform/richtext/RTFTestHelpers.h"
#include "tests/platform/richtext/RVFTestHelpers.h"

namespace plat {
namespace {

std::vector<std::string> RTFCaseNames() {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(std::string(QDB_TEST_DATA_DIR) + "/rtf"))
    if (entry.path().extension() == ".rtf") names.push_back(entry.path().stem());
  std::sort(names.begin(), names.end());
  return names;
}

class RTFRead : public ::testing::TestWithParam<std::string> {};

TEST_P(RTFRead, GivesItsDump) {
  const auto bytes = test::ReadDataFile("rtf/" + GetParam() + ".rtf");
  test::ExpectGoldenText("rtf/" + GetParam() + ".dump", test::ReadAndDump(std::string(bytes.begin(), bytes.end())));
}

INSTANTIATE_TEST_SUITE_P(Cases, RTFRead, ::testing::ValuesIn(RTFCaseNames()),
                         [](const auto& Info) {
                           std::string name = Info.param;
                           std::replace(name.begin(), name.end(), '-', '_');
                           return name;
                         });

TEST(RTFRead, TheSameFileTwiceAddsNoStyleTheSecondTime) {
  TRVStyle sheet;
  TRVDocument document;
  ASSERT_TRUE(LoadRTF(test::TestDataPath("rtf/character-formatting.rtf"), document, sheet));
  const std::string styles = test::DumpStyle(sheet);
  const std::string first = test::DumpDocument(document);
  ASSERT_TRUE(LoadRTF(test::TestDataPath("rtf/character-formatting.rtf"), document, sheet));
  EXPECT_EQ(styles, test::DumpStyle(sheet));
  EXPECT_EQ(first, test::DumpDocument(document));
}

std::string Repeat(const std::string& Text, int Count) {
  std::string out;
  for (int i = 0; i < Count; ++i) out += Text;
  return out;
}

struct TBadCase {
  const char* Name;
  std::string Rtf;
  bool Reads;  // whether a sensible document comes out
};

TEST(RTFRead, BadInputIsRefusedOrReadSensibly) {
  const auto png = test::ReadDataFile("picture.png");
  const TBadCase cases[] = {
      {"100000 nested groups", "{\\rtf1 " + Repeat("{", 100000) + "deep" + Repeat("}", 100000) + "}", true},
      {"bin past the end", "{\\rtf1 {\\pict\\pngblip\\bin400 abc}}", false},
      {"u-32768", "{\\rtf1 \\u-32768?\\par}", true},
      {"fs999999999", "{\\rtf1 \\fs999999999 big\\par}", true},
      {"odd hex digits in pict", "{\\rtf1 {\\pict\\pngblip 89504e470}text\\par}", true},
      {"10000 cellx", "{\\rtf1 \\trowd" + Repeat("\\cellx100", 10000) + "\\intbl a\\cell\\row\\pard after\\par}", true},
      {"unclosed document", "{\\rtf1 {\\b text\\par", false},
      {"a PNG named .rtf", std::string(png.begin(), png.end()), false},
      {"empty", "", false},
      {"backslash at the end", "{\\rtf1 text\\", false},
      {"bad hex escape", "{\\rtf1 \\'zz\\par}", false},
  };
  for (const TBadCase& c : cases) {
    TRVStyle sheet;
    const std::string before = test::DumpStyle(sheet);
    TRVDocument document = test::GoldenDocument();
    TRTFReadWork work;
    const bool read = ReadRTF(std::span(reinterpret_cast<const std::uint8_t*>(c.Rtf.data()), c.Rtf.size()), document, sheet, &work);
    EXPECT_EQ(c.Reads, read) << c.Name;
    EXPECT_LE(work.Tokens, std::int64_t(c.Rtf.size()) + 1) << c.Name;
    if (!read) {
      EXPECT_EQ(0, document.ItemCount()) << c.Name;
      EXPECT_EQ(before, test::DumpStyle(sheet)) << c.Name;
    } else {
      EXPECT_GT(document.ItemCount(), 0) << c.Name;
    }
  }
}

TEST(RTFRead, RowsKeepAtMostSixtyThreeCells) {
  const std::string rtf = "{\\rtf1 \\trowd" + Repeat("\\cellx100", 10000) + Repeat("\\intbl x\\cell", 100) + "\\row\\pard\\par}";
  TRVStyle sheet;
  TRVDocument document;
  ASSERT_TRUE(ReadRTF(std::span(reinterpret_cast<const std::uint8_t*>(rtf.data()), rtf.size()), document, sheet));
  ASSERT_EQ(TRVItemKind::Table, document.Items[0].Kind);
  EXPECT_EQ(MaxRTFRowCells, document.Items[0].Table->ColCount());
}

TEST(RTFRead, AFileThatCannotBeReadIsRefused) {
  TRVStyle sheet;
  TRVDocument document = test::GoldenDocument();
  EXPECT_FALSE(LoadRTF("/nonexistent/file.rtf", document, sheet));
  EXPECT_EQ(0, document.ItemCount());
}

}  // namespace
}  // namespace plat
