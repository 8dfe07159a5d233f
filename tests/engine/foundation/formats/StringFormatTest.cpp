/*
 * Checks the conversions between bytes and text in both directions, through BytesToFormat and
 * FormatToBytes, which pick a format object by its identifier. Random round trips come first, then
 * tables of fixed pairs, the limits on lengths and null pointers, and the exact messages for
 * refused input. The last tests go below these two functions: one calls a format object directly,
 * the other registers formats of its own. What is registered there stays in the registry for the
 * rest of the process.
 */
#include "engine/foundation/formats/StringFormat.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "engine/foundation/formats/StringFormatRegistry.h"
#include "engine/foundation/formats/StringFormat_HEX.h"
#include "engine/foundation/formats/StringFormat_MIME64.h"
#include "engine/foundation/formats/StringFormat_UU.h"
#include "tests/support/ErrorMessage.h"

namespace qdb {
namespace {

using namespace std::string_literals;

// The message of the EStringFormat that call raises; fails the test when none comes.
template <class Call>
std::string StringFormatError(Call call) {
  return test::MessageOf<EStringFormat>(call);
}

std::string RandomBytes(std::mt19937& random, std::size_t length) {
  std::uniform_int_distribution<int> byte(0, 255);
  std::string bytes(length, '\0');
  for (char& b : bytes) b = static_cast<char>(byte(random));
  return bytes;
}

TEST(StringFormat, EveryFormatRoundTripsRandomBytes) {
  // The fixed seed gives the same bytes on every run, so a failure can be repeated.
  std::mt19937 random(20240511);
  for (std::int32_t format : {fmtCOPY, fmtHEX, fmtHEXL, fmtMIME64, fmtUU, fmtXX, fmtDEFAULT}) {
    // The lengths sit on both sides of the places where coding changes: 1 to 4 around a group of
    // three bytes, 44 to 47 and 90 to 92 around one and two full UU lines of 45 bytes.
    for (std::size_t length : {1, 2, 3, 4, 44, 45, 46, 47, 90, 91, 92, 1000}) {
      SCOPED_TRACE(testing::Message() << "format " << format << ", " << length << " bytes");
      const std::string bytes = RandomBytes(random, length);
      const std::string text = BytesToFormat(bytes, format);
      EXPECT_TRUE(FindStringFormat(format)->IsValid(text, true));
      EXPECT_EQ(FormatToBytes(text, format), bytes);
    }
  }
}

struct ConversionCase {
  std::string Input;
  std::int32_t Format;
  std::string Output;
};

TEST(StringFormat, BytesToText) {
  // In UU and XX the first character is the byte count. "Cat" has the six-bit values 16, 54, 5,
  // 52; UU adds 32 to each, giving 0V%T after '#' for 3. A single byte takes two characters and no
  // padding, hence "!80". Format 0 gives empty text without an error.
  const ConversionCase cases[] = {
      {"\x00\xFF"s, fmtHEX, "00FF"},
      {"\x00\xFF"s, fmtHEXL, "00ff"},
      {"abc", fmtMIME64, "YWJj"},
      {"ab", fmtMIME64, "YWI="},
      {"a", fmtDEFAULT, "YQ=="},
      {"Cat", fmtUU, "#0V%T"},
      {"Cat", fmtXX, "1Eq3o"},
      {"a", fmtUU, "!80"},
      {"\x01\x02", fmtCOPY, "\x01\x02"},
      {"abc", 0, ""},
      {"", fmtHEX, ""},
  };
  for (const ConversionCase& c : cases) {
    SCOPED_TRACE(c.Output);
    EXPECT_EQ(BytesToFormat(c.Input, c.Format), c.Output);
  }
}

TEST(StringFormat, TextToBytes) {
  // Incomplete input loses only its unfinished part: "ABC" in hex yields one byte, and a lone "Y"
  // in MIME64 carries six bits, too few for a byte. Padding does not end MIME64 text, so
  // "YQ==YWJj" gives "a" followed by "abc". The back quote in UU starts a line of zero bytes.
  const ConversionCase cases[] = {
      {"00 ff", fmtHEX, "\x00\xFF"s},
      {"0x1F", fmtHEX, "\x1F"},
      {"$1F", fmtHEX, "\x1F"},
      // The first marker drops a half-decoded byte too; later markers are skipped.
      {"1x2F$30", fmtHEX, "\x2F\x30"},
      {"{DE, AD}h", fmtHEX, "\xDE\xAD"},
      {"ABC", fmtHEX, "\xAB"},
      // HEXL reads the digits it writes and upper-case ones alike.
      {"00ff", fmtHEXL, "\x00\xFF"s},
      {"DeadBEEF", fmtHEXL, "\xDE\xAD\xBE\xEF"},
      {"0Xab", fmtHEXL, "\xAB"},
      {"YW Jj\r\n", fmtMIME64, "abc"},
      {"YWI", fmtMIME64, "ab"},
      {"Y", fmtMIME64, ""},
      {"YQ==YWJj", fmtMIME64, "aabc"},
      {"====", fmtMIME64, ""},
      {"#0V%T", fmtUU, "Cat"},
      {"#0V%T\r\n!80\r\n`\r\n", fmtUU, "Cata"},
      {"1Eq3o", fmtXX, "Cat"},
      {"x", 0, ""},
  };
  for (const ConversionCase& c : cases) {
    SCOPED_TRACE(c.Input);
    EXPECT_EQ(FormatToBytes(c.Input, c.Format), c.Output);
  }
}

TEST(StringFormat, UUTextOfLongInputIsCutIntoLinesOf45Bytes) {
  const std::string bytes(46, 'z');
  const std::string text = BytesToFormat(bytes, fmtUU);
  // 45 bytes become 60 characters and the 46th byte becomes 2, each line led by its length
  // character. The sum leaves no room for line breaks.
  ASSERT_EQ(text.size(), 1u + 60 + 1 + 2);
  // 'M' is 32 + 45, the length of a full line; '!' at index 61 is 32 + 1.
  EXPECT_EQ(text[0], 'M');
  EXPECT_EQ(text[61], '!');
  EXPECT_EQ(BytesToFormat(bytes, fmtXX)[0], 'h');
}

TEST(StringFormat, ZeroTerminatedTextAndNilValues) {
  // For text, -1 means to read up to the terminator, while 4 takes just the first four digits,
  // which make two bytes.
  EXPECT_EQ(FormatToBytes("414243", -1, fmtHEX), "ABC");
  EXPECT_EQ(FormatToBytes("414243", 4, fmtHEX), "AB");
  EXPECT_EQ(FormatToBytes(nullptr, 10, fmtHEX), "");
  // Bytes have no terminator: a length below 1 gives nothing.
  EXPECT_EQ(BytesToFormat("AB", -1, fmtHEX), "");
  EXPECT_EQ(BytesToFormat(nullptr, 2, fmtHEX), "");
  EXPECT_EQ(BytesToFormat("AB", 2, fmtHEX), "4142");
}

TEST(StringFormat, InvalidTextIsRefused) {
  // Output holds the expected message here, and an empty one marks text that must be accepted. "N"
  // is refused because 78 - 32 = 46, one more than a line may hold.
  const ConversionCase cases[] = {
      {"0G", fmtHEX, "Input is not an valid Hexadecimal Format."},
      {"00/ff", fmtHEXL, ""},
      {"00.ff", fmtHEXL, "Input is not an valid Hexadecimal lowercase Format."},
      {"YW/J!", fmtMIME64, "Input is not an valid MIME Base 64 Format."},
      // A length character above 45, a line cut short, and one character that is not
      // in the table at all.
      {"N", fmtUU, "Input is not an valid UU Coding Format."},
      {"#0V%", fmtUU, "Input is not an valid UU Coding Format."},
      {"#0V%T~", fmtUU, "Input is not an valid UU Coding Format."},
      {"1Eq3", fmtXX, "Input is not an valid XX Coding Format."},
      {"i", fmtXX, "Input is not an valid XX Coding Format."},
      {"zz", 99, "String Format \"99\" not exists."},
  };
  for (const ConversionCase& c : cases) {
    SCOPED_TRACE(c.Input);
    if (c.Output.empty())
      EXPECT_NO_THROW(FormatToBytes(c.Input, c.Format));
    else
      EXPECT_EQ(StringFormatError([&] { FormatToBytes(c.Input, c.Format); }), c.Output);
  }
  EXPECT_EQ(StringFormatError([] { BytesToFormat("ab", 99); }), "String Format \"99\" not exists.");
}

TEST(StringFormat, UUDecodingChecksLinesEvenWithoutTheValidityTest) {
  // Calling ToStr on the object bypasses FormatToBytes, so these errors come from the decoder
  // itself. It still refuses '~' as a length character and a line with too few characters, but
  // skips '~' inside a line, which FormatToBytes refuses.
  const TStringFormat_UU uu;
  EXPECT_EQ(StringFormatError([&] { uu.ToStr("~#0V%T"); }), "Input is not an valid UU Coding Format.");
  EXPECT_EQ(StringFormatError([&] { uu.ToStr("#0V"); }), "Input is not an valid UU Coding Format.");
  EXPECT_EQ(uu.ToStr(" #0V~%T"), "Cat");
}

// A format that takes no bytes, to reach the refusal of bytes and the replacement of a
// listed format.
class TRefusingFormat : public TStringFormat {
public:
  explicit TRefusingFormat(std::string_view name) : TStringFormat(777, name, {}) {}
  // ToStr is true when text is to be turned into bytes, so only that direction is accepted.
  bool IsValid(std::string_view, bool ToStr) const override { return ToStr; }
};

TEST(StringFormatRegistry, FindsRegisteredFormatsAndReplacesByIdentifier) {
  EXPECT_EQ(FindStringFormat(fmtDEFAULT), FindStringFormat(fmtMIME64));
  EXPECT_EQ(FindStringFormat(fmtHEXL)->Name(), "Hexadecimal lowercase");
  EXPECT_EQ(FindStringFormat(fmtCOPY)->Name(), "copy Input to Output");
  EXPECT_EQ(FindStringFormat(0), nullptr);

  // Static, because the registry hands back the address of the very object it was given, and
  // nothing here takes the entry out again.
  static const TRefusingFormat first("First");
  static const TRefusingFormat second("Second");
  RegisterStringFormat(first);
  EXPECT_EQ(FindStringFormat(777), &first);
  RegisterStringFormat(second);
  EXPECT_EQ(FindStringFormat(777), &second);
  // The message names "Second", which shows that the conversion uses the replacement and not the
  // first object with identifier 777.
  EXPECT_EQ(StringFormatError([] { BytesToFormat("ab", 777); }), "Input can not be convert to Second Format.");
  EXPECT_EQ(FormatToBytes("ab", 777), "ab");
}

}  // namespace
}  // namespace qdb
