// Every body of an old book converted to exactly the bytes it has always been given,
// and the sheet grown by exactly the same styles, in each version: the converted book
// stores these bytes, so a faster conversion must not move one of them. The bodies
// are written by data/make_old_books.py; the expected bytes are kept beside them
// (QDB_UPDATE_GOLDEN=1 writes them anew, for a deliberate change of the output).

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>

#include "platform/richtext/RVFOptions.h"
#include "platform/richtext/RVFWriter.h"
#include "tests/app/bookstore/OldBookReading.h"

namespace larderix {
namespace {

using test::FileBytes;
using test::OldBookPath;
using test::ReadOldBook;
using test::TConversionDesk;

void AddBlock(std::string& Out, const char* Data, std::size_t Size) {
  const std::uint32_t length = std::uint32_t(Size);
  for (int shift = 0; shift < 32; shift += 8) Out += char((length >> shift) & 0xFF);
  Out.append(Data, Size);
}

// Each item's four bodies, each as a 32-bit length and its bytes, then the sheet as a
// document stream with its style tables.
std::string ConvertedBook(const std::string& FileName) {
  TConversionDesk desk;
  const test::TReadBook book = ReadOldBook(OldBookPath(FileName), desk);
  EXPECT_EQ(book.Ending, "");
  std::string out;
  for (const auto& read : book.Items)
    for (const plat::TByteArrayStream* body : {&read->Item.Descr, &read->Item.Struct, &read->Item.Cook,
                                               &read->Item.Comment})
      AddBlock(out, body->Bytes().constData(), std::size_t(body->Bytes().size()));
  const std::vector<std::uint8_t> sheet =
      plat::WriteRVF(plat::TRVDocument(), desk.Sheet, plat::rvfoSaveTextStyles | plat::rvfoSaveParaStyles);
  AddBlock(out, reinterpret_cast<const char*>(sheet.data()), sheet.size());
  return out;
}

// The first difference, as the block (body or sheet) and the offset in the output.
std::string FirstDifference(const std::string& Expected, const std::string& Actual) {
  std::size_t at = 0;
  while (at < Expected.size() && at < Actual.size() && Expected[at] == Actual[at]) ++at;
  int block = 0;
  for (std::size_t start = 0; start + 4 <= Expected.size(); ++block) {
    const std::size_t length = std::uint8_t(Expected[start]) | std::uint8_t(Expected[start + 1]) << 8 |
                               std::uint8_t(Expected[start + 2]) << 16 | std::size_t(std::uint8_t(Expected[start + 3])) << 24;
    if (at < start + 4 + length) break;
    start += 4 + length;
  }
  return "block " + std::to_string(block) + " (bodies of item " + std::to_string(block / 4 + 1) +
         ", the last block is the sheet), byte " + std::to_string(at);
}

TEST(ConvertedBodies, EveryVersionGivesTheBytesItAlwaysGave) {
  for (const char* name : {"bodies-v1", "bodies-v2", "six-items-v7"}) {
    SCOPED_TRACE(name);
    const std::string actual = ConvertedBook(std::string(name) + ".bin");
    const std::string golden = OldBookPath(std::string(name) + ".converted");
    if (std::getenv("QDB_UPDATE_GOLDEN")) {
      std::ofstream(golden, std::ios::binary) << actual;
      continue;
    }
    const std::string expected = FileBytes(golden);
    ASSERT_FALSE(expected.empty()) << golden << " is missing";
    EXPECT_TRUE(actual == expected) << "differs at " << FirstDifference(expected, actual);
  }
}

}  // namespace
}  // namespace larderix
