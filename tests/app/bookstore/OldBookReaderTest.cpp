// The old book reader over files written by data/make_old_books.py, which knows only
// the old file layout: the header check, every record field, the rating rule, which
// bodies convert in each version and how many are left empty.

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "app/bookstore/OldBookFile.h"
#include "app/bookstore/OldBookMessages.h"
#include "app/settings/Config.h"
#include "tests/app/bookstore/LargestAllocation.h"
#include "tests/app/bookstore/OldBookReading.h"

namespace larderix {
namespace {

using test::DescribeBody;
using test::OldBookPath;
using test::ReadOldBook;
using test::TConversionDesk;

// Bytes as two-digit hexadecimal numbers separated by blanks.
std::string Hex(const std::string& Bytes) {
  static const char kDigits[] = "0123456789abcdef";
  std::string hex;
  for (unsigned char byte : Bytes) {
    if (!hex.empty()) hex += ' ';
    hex += kDigits[byte >> 4];
    hex += kDigits[byte & 15];
  }
  return hex;
}

TEST(OldBookReader, OneRecipeOfVersionOne) {
  const std::string path = OldBookPath("one-recipe-v1.bin");
  EXPECT_EQ(Hex(test::FileBytes(path)),
            "5a 4f 52 42 45 4b 41 01 00 01 00 00 00 01 2a 00 00 00 00 00 00 00 04 00 00 00 c1 ee f0 f9 0c 00 00 00 "
            "d1 f3 ef 0d 0a e3 ee f0 ff f7 e8 e9 00 00 00 00 00 00 00 00 00 00 00 00 02 00 00 00 00 00 00 00");
  TConversionDesk desk;
  test::TReadBook book = ReadOldBook(path, desk);
  EXPECT_EQ(book.Ending, "");
  EXPECT_TRUE(book.AtEnd);
  EXPECT_EQ(book.Header.Version, 1);
  EXPECT_EQ(book.Header.Count, 1);
  ASSERT_EQ(book.Items.size(), 1u);
  TBookItem& item = book.Items[0]->Item;
  EXPECT_EQ(book.Items[0]->Summary, "1 42 0 Борщ 3");
  EXPECT_EQ(DescribeBody(item.Descr, desk.Sheet), "{c=A42100}Суп¶{c=A42100}горячий");
  EXPECT_TRUE(test::BodyInStyles(item.Descr, desk.Sheet, *Config->stDescr.Font, *Config->stDescr.Para));
  for (plat::TByteArrayStream* body : {&item.Struct, &item.Cook, &item.Comment}) EXPECT_EQ(body->Bytes().size(), 0);
  EXPECT_EQ(item.BodiesLeftEmpty, 0);
}

using TBodies = std::array<std::string, 4>;

const std::vector<std::string> kSummaries = {"0 1 0 Супы 0",  "0 2 0 Выпечка 0",          "0 3 2 Пироги 0",
                                             "1 10 1 Борщ 2", "1 11 3 Пирог с капустой 3", "1 12 2 Блины 0"};
// Version 1 reads a nonzero rating one higher.
const std::vector<std::string> kSummariesOfVersion1 = {"0 1 0 Супы 0",  "0 2 0 Выпечка 0",          "0 3 2 Пироги 0",
                                                       "1 10 1 Борщ 3", "1 11 3 Пирог с капустой 4", "1 12 2 Блины 0"};

// Version 1: a paragraph per line, empty lines and a last line ending in CR LF
// included, in the element styles (the description's colour, the ingredients' bold).
const std::vector<TBodies> kTextBodies = {
    {"{c=A42100}Первые блюда¶{c=A42100}¶{c=A42100}на каждый день", "", "", ""},
    {"{c=A42100}Всё из теста", "", "", ""},
    {"{c=A42100}Сладкие и несладкие", "", "", ""},
    {"{c=A42100}Красный суп", "{b}Свёкла¶{b}Капуста¶{b}Картофель¶{b}Мясо", "Варить¶¶два часа", "Подавать со сметаной"},
    {"{c=A42100}Сытный пирог", "{b}Мука¶{b}Капуста", "Печь сорок минут", ""},
    {"", "{b}Мука¶{b}Молоко¶{b}Яйца", "", "Первый блин комом¶"},
};

// Version 2: RTF with Cyrillic in \'xx escapes, a bold red run, two paragraphs and,
// in the borscht's description, a PNG picture.
const std::vector<TBodies> kRTFBodies = {
    {"Первые блюда {b c=FF0000}важно¶на каждый день", "", "", ""},
    {"Всё из теста {b c=FF0000}важно¶конец", "", "", ""},
    {"Сладкие и несладкие {b c=FF0000}важно¶конец", "", "", ""},
    {"Красный {b c=FF0000}свекольный¶суп с картинкой {picture PNG 1x2}",
     "Свёкла {b c=FF0000}важно¶Капуста Картофель Мясо", "Варить {b c=FF0000}важно¶два часа",
     "Подавать со сметаной {b c=FF0000}важно¶конец"},
    {"Сытный пирог {b c=FF0000}важно¶конец", "Мука {b c=FF0000}важно¶Капуста", "Печь сорок минут {b c=FF0000}важно¶конец",
     ""},
    {"", "Мука {b c=FF0000}важно¶Молоко Яйца", "", "Первый блин комом {b c=FF0000}важно¶конец"},
};

// The other versions hold the old program's own document stream: every body that
// held bytes is left empty and counted, per item.
const std::vector<int> kBodiesWithBytes = {1, 1, 1, 4, 3, 2};

std::array<plat::TByteArrayStream*, 4> BodiesOf(TBookItem& Item) {
  return {&Item.Descr, &Item.Struct, &Item.Cook, &Item.Comment};
}

std::array<const TItemStyle*, 4> ElementStyles() {
  return {&Config->stDescr, &Config->stStruct, &Config->stCook, &Config->stComment};
}

TEST(OldBookReader, SixItemsInEveryVersion) {
  for (int version = 0; version <= 7; ++version) {
    SCOPED_TRACE("version " + std::to_string(version));
    TConversionDesk desk;
    test::TReadBook book = ReadOldBook(OldBookPath("six-items-v" + std::to_string(version) + ".bin"), desk);
    EXPECT_EQ(book.Ending, "");
    EXPECT_EQ(book.Header.Version, version);
    EXPECT_EQ(book.Header.Count, 6);
    // From version 5 the old program's style sheet follows the items; it is not read.
    EXPECT_EQ(book.AtEnd, version < 5);
    ASSERT_EQ(book.Items.size(), 6u);
    for (std::size_t i = 0; i < 6; ++i) {
      SCOPED_TRACE("item " + std::to_string(i + 1));
      TBookItem& item = book.Items[i]->Item;
      EXPECT_EQ(book.Items[i]->Summary, version == 1 ? kSummariesOfVersion1[i] : kSummaries[i]);
      const auto bodies = BodiesOf(item);
      for (std::size_t part = 0; part < 4; ++part) {
        const std::string read = DescribeBody(*bodies[part], desk.Sheet);
        if (version == 1) {
          EXPECT_EQ(read, kTextBodies[i][part]);
          if (!read.empty()) {
            EXPECT_TRUE(test::BodyInStyles(*bodies[part], desk.Sheet, *ElementStyles()[part]->Font,
                                           *ElementStyles()[part]->Para));
          }
        } else if (version == 2) {
          EXPECT_EQ(read, kRTFBodies[i][part]);
        } else {
          EXPECT_EQ(read, "");
        }
      }
      EXPECT_EQ(item.BodiesLeftEmpty, version == 1 || version == 2 ? 0 : kBodiesWithBytes[i]);
    }
  }
}

TEST(OldBookReader, RTFTheReaderRefusesIsLeftEmptyAndCounted) {
  TConversionDesk desk;
  const int textStyles = desk.Sheet.TextStyles.Count();
  test::TReadBook book = ReadOldBook(OldBookPath("refused-rtf-v2.bin"), desk);
  ASSERT_EQ(book.Items.size(), 1u);
  TBookItem& item = book.Items[0]->Item;
  EXPECT_EQ(book.Items[0]->Summary, "1 7 0 Квас 1");
  EXPECT_EQ(DescribeBody(item.Descr, desk.Sheet), "Хлебный {b c=FF0000}квас¶холодный");
  // Plain text and an RTF group that never closes.
  EXPECT_EQ(item.Struct.Bytes().size(), 0);
  EXPECT_EQ(item.Comment.Bytes().size(), 0);
  EXPECT_EQ(item.BodiesLeftEmpty, 2);
  // The readable body's styles were added to the sheet, the refused ones' were not.
  EXPECT_GT(desk.Sheet.TextStyles.Count(), textStyles);
}

// Damaged and cut files: how far the reading gets and how it ends. A damaged header
// ends before any item; a file that ends between records ends with the missing
// items' text; a field or body cut short is the file's read error, and the cut item
// is not taken.
TEST(OldBookReader, DamagedAndCutFiles) {
  const std::string missing = ItemsMissingText(8, 6);
  struct Case {
    const char* File;
    std::size_t Items;
    std::string Ending;
    bool ReadError;
  };
  const Case cases[] = {
      {"damaged-header-7.bin", 0, OldBookReadErrorText, true},
      {"damaged-header-8.bin", 0, OldBookReadErrorText, true},
      {"damaged-header-12.bin", 0, OldBookReadErrorText, true},
      {"damaged-count-minus-1.bin", 0, OldBookReadErrorText, true},
      {"damaged-version-8.bin", 0, UnknownVersionText, false},
      {"damaged-version-65535.bin", 0, UnknownVersionText, false},
      {"damaged-signature.bin", 0, UnknownFormatText, false},
      {"damaged-count-8.bin", 6, missing, false},
      {"damaged-body-past-end.bin", 2, OldBookReadErrorText, true},
      {"damaged-cut-in-rating.bin", 5, OldBookReadErrorText, true},
      {"damaged-huge-body-length.bin", 0, OldBookReadErrorText, true},
      {"damaged-negative-body-length.bin", 6, "", false},
      {"long-name-v1.bin", 6, "", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.File);
    TConversionDesk desk;
    test::TReadBook book = ReadOldBook(OldBookPath(c.File), desk);
    EXPECT_EQ(book.Ending, c.Ending);
    EXPECT_EQ(book.ReadError, c.ReadError);
    ASSERT_EQ(book.Items.size(), c.Items);
    // Every item taken is the item as the whole file holds it.
    for (std::size_t i = 0; i < c.Items; ++i) {
      const bool longName = std::string(c.File) == "long-name-v1.bin" && i == 1;
      std::string name;
      for (int n = 0; n < 300; ++n) name += "Д";
      EXPECT_EQ(book.Items[i]->Summary, longName ? "0 2 0 " + name + " 0" : kSummariesOfVersion1[i]);
    }
  }
  EXPECT_EQ(missing, "Ожидалось 8 элементов, а загружено 6.\rВозможно файл поврежден.");
}

TEST(OldBookReader, BodyLengthBeyondTheFileFailsAtOnceWithoutAllocating) {
  TConversionDesk desk;
  const std::string path = OldBookPath("damaged-huge-body-length.bin");
  const std::size_t fileSize = test::FileBytes(path).size();
  test::TLargestAllocation allocation;
  test::TReadBook book = ReadOldBook(path, desk);
  EXPECT_EQ(book.Ending, OldBookReadErrorText);
  EXPECT_TRUE(book.ReadError);
  EXPECT_TRUE(book.Items.empty());
  // The body announces 2 GB; nothing near that size is asked for, nor more than the
  // file holds.
  if (test::TLargestAllocation::Measured()) {
    EXPECT_LT(allocation.Largest(), fileSize);
  }
}

// Cut after every byte, a file gives every item that lies whole before the cut, each
// as the whole file has it, and then the right ending: the header's error, the
// missing items' text when the cut falls between records, else the read error.
TEST(OldBookReader, EveryCutKeepsTheWholeItemsBeforeIt) {
  for (int version : {1, 2, 7}) {
    SCOPED_TRACE("version " + std::to_string(version));
    const std::string bytes = test::FileBytes(OldBookPath("six-items-v" + std::to_string(version) + ".bin"));
    plat::TByteArrayStream whole(QByteArray(bytes.data(), qsizetype(bytes.size())));
    test::TCountingConverter converter;
    const test::TReadBook intact = ReadOldBook(whole, converter);
    std::vector<std::int64_t> ends;  // where each record ends
    {
      plat::TByteArrayStream stream(QByteArray(bytes.data(), qsizetype(bytes.size())));
      (void)ReadOldBookHeader(stream);
      TBookItem item;
      for (int i = 0; i < 6; ++i) {
        item.LoadFromStream(stream, std::uint16_t(version), converter);
        ends.push_back(stream.Position());
      }
    }
    for (std::size_t cut = 0; cut < bytes.size(); ++cut) {
      SCOPED_TRACE("cut at " + std::to_string(cut));
      plat::TByteArrayStream stream(QByteArray(bytes.data(), qsizetype(cut)));
      const test::TReadBook book = ReadOldBook(stream, converter);
      if (cut < 7) {
        EXPECT_EQ(book.Ending, UnknownFormatText);
        continue;
      }
      if (cut < std::size_t(OldBookHeaderSize)) {
        EXPECT_EQ(book.Ending, OldBookReadErrorText);
        continue;
      }
      std::size_t complete = 0;
      while (complete < ends.size() && ends[complete] <= std::int64_t(cut)) ++complete;
      ASSERT_EQ(book.Items.size(), complete);
      for (std::size_t i = 0; i < complete; ++i) {
        EXPECT_EQ(book.Items[i]->Summary, intact.Items[i]->Summary);
        const auto bodies = BodiesOf(book.Items[i]->Item);
        const auto intactBodies = BodiesOf(intact.Items[i]->Item);
        for (std::size_t part = 0; part < 4; ++part) EXPECT_EQ(bodies[part]->Bytes(), intactBodies[part]->Bytes());
      }
      const std::int64_t lastEnd = complete == 0 ? OldBookHeaderSize : ends[complete - 1];
      if (complete == ends.size()) {
        EXPECT_EQ(book.Ending, "");
      } else if (lastEnd == std::int64_t(cut)) {
        EXPECT_EQ(book.Ending, ItemsMissingText(6, int(complete)));
      } else {
        EXPECT_TRUE(book.ReadError);
      }
    }
  }
}

TEST(OldBookReader, NegativeBodyLengthIsAnEmptyBody) {
  TConversionDesk desk;
  test::TReadBook book = ReadOldBook(OldBookPath("damaged-negative-body-length.bin"), desk);
  ASSERT_EQ(book.Items.size(), 6u);
  TBookItem& borscht = book.Items[3]->Item;
  EXPECT_EQ(DescribeBody(borscht.Descr, desk.Sheet), kTextBodies[3][0]);
  EXPECT_EQ(DescribeBody(borscht.Struct, desk.Sheet), "");
  EXPECT_EQ(DescribeBody(borscht.Cook, desk.Sheet), kTextBodies[3][2]);
  EXPECT_EQ(DescribeBody(borscht.Comment, desk.Sheet), kTextBodies[3][3]);
  EXPECT_EQ(borscht.BodiesLeftEmpty, 0);
}

TEST(OldBookReader, NameOfThreeHundredCharactersIsReadWhole) {
  TConversionDesk desk;
  test::TReadBook book = ReadOldBook(OldBookPath("long-name-v1.bin"), desk);
  ASSERT_EQ(book.Items.size(), 6u);
  EXPECT_EQ(book.Items[1]->Item.Name, std::string(300, '\xC4'));  // "Д" in Windows-1251
  EXPECT_EQ(DescribeBody(book.Items[1]->Item.Descr, desk.Sheet), kTextBodies[1][0]);
}

TEST(OldBookReader, MessagesOfTheConversion) {
  EXPECT_EQ(BodiesLeftEmptyText("книга.zbk", 4),
            "Внимание!\rНе все тексты из файла \"книга.zbk\" удалось перенести: они сохранены в формате, который эта "
            "версия программы не читает, или повреждены.\rРазделы, рецепты, их названия и оценки перенесены. "
            "Элементов, тексты которых остались пустыми: 4.\rИсходный файл не изменён.");
}

}  // namespace
}  // namespace larderix
