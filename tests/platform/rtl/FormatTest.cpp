/*
 * Checks Format, which fills a template from a list of typed arguments, and the conversion of
 * reals to text that goes with it. Expected texts are written out in full, so padding, sign,
 * rounding and separators are compared together. Reals get explicit settings, because separators
 * and currency layout depend on them. The last test covers templates and arguments that do not
 * match, which must raise with the template quoted.
 */
#include "platform/rtl/Format.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "platform/rtl/Exception.h"
#include "platform/rtl/FloatToText.h"

namespace plat {
namespace {

// Actual is computed while the table is built, so an exception from one Format call ends the test
// before a row is compared.
struct Formatted {
  std::string Actual;
  std::string Expected;
};

void ExpectAll(const std::vector<Formatted>& cases) {
  for (size_t i = 0; i < cases.size(); ++i) {
    // Several rows give similar output, so the trace names the row when a comparison fails.
    SCOPED_TRACE("case " + std::to_string(i) + ": expected \"" + cases[i].Expected + "\"");
    EXPECT_EQ(cases[i].Actual, cases[i].Expected);
  }
}

// Precision is the least number of digits and does not count the sign; width then pads with
// blanks, on the right after a minus. In "%8.5d", -42 first becomes -00042, six characters, and
// gets two blanks in front.
TEST(Format, IntegersFollowThePlatformPadding) {
  // The type of the argument decides the hexadecimal length: a 32-bit -1 gives eight digits and
  // this 64-bit one sixteen.
  const std::int64_t minusOne64 = -1;
  ExpectAll({
      {Format("%d", {42}), "42"},
      {Format("%d", {-42}), "-42"},
      {Format("%.5d", {42}), "00042"},
      {Format("%.5d", {-42}), "-00042"},
      {Format("%.5d", {123456}), "123456"},
      {Format("%5d", {42}), "   42"},
      {Format("%5d", {2011}), " 2011"},
      {Format("%-5d|", {42}), "42   |"},
      {Format("%8.5d", {-42}), "  -00042"},
      {Format("%d", {std::int64_t{1} << 40}), "1099511627776"},
      {Format("%d", {minusOne64}), "-1"},
      {Format("%d", {INT32_MIN}), "-2147483648"},
      {Format("%d", {INT64_MIN}), "-9223372036854775808"},
      {Format("%u", {-1}), "4294967295"},
      {Format("%u", {7u}), "7"},
      {Format("%x", {255}), "FF"},
      {Format("%x", {-1}), "FFFFFFFF"},
      {Format("%x", {minusOne64}), "FFFFFFFFFFFFFFFF"},
      {Format("%.4x", {10}), "000A"},
      {Format("%X", {0xACCACCAC}), "ACCACCAC"},
      {Format("%*d", {6, 42}), "    42"},
      {Format("%.*d", {3, 7}), "007"},
      {Format("%*d|%.*d", {-6, 42, -3, 7}), "42|7"},  // a negative width or precision is none
  });
}

TEST(Format, TextsIndexesAndLiterals) {
  const std::string ansi = "abc";
  // For text the precision is a maximum length. An explicit index also moves the running position:
  // after "%0:s" the next plain "%s" takes argument 1, so the result is "b a b". A character that
  // Windows-1251 lacks becomes a question mark, and a null C string prints as empty.
  ExpectAll({
      {Format("%s", {"abc"}), "abc"},
      {Format("%s", {ansi}), "abc"},
      {Format("%.2s", {"abc"}), "ab"},
      {Format("%.*s", {-2, "abc"}), "abc"},
      {Format("%5s|%-5s|", {"ab", "cd"}), "   ab|cd   |"},
      {Format("%s", {'x'}), "x"},
      {Format("%s", {u"\u041F\u0440\u0438"}), "\xCF\xF0\xE8"},  // Cyrillic through Windows-1251
      {Format("%s", {u'\u0451'}), "\xB8"},
      {Format("%s", {u"\u4E2D"}), "?"},
      {Format("%1:s %0:s %s", {"a", "b"}), "b a b"},
      {Format("100%% of %d", {3}), "100% of 3"},
      {Format("no arguments", {}), "no arguments"},
      {Format("%p", {nullptr}), "0000000000000000"},
      {Format("%s", {static_cast<const char*>(nullptr)}), ""},
  });
}

// Rounding works on the value actually stored: 0.125 is exact in binary, a true half, and goes to
// 0.13. A negative value whose kept digits are all zero loses its sign, as -0.001 does.
TEST(Format, RealsRoundHalfAwayFromZero) {
  const TFormatSettings& inv = TFormatSettings::Invariant();
  const TFormatSettings& rus = TFormatSettings::Russian();
  // For "%e" the precision counts significant digits, so three of them give -1.23E+004. The
  // currency literals are split after the hex escape because the digits that follow would
  // otherwise be read as part of it.
  ExpectAll({
      {Format("%.2f", {1.5}, inv), "1.50"},
      {Format("%f", {1.0}, inv), "1.00"},
      {Format("%.2f", {0.125}, inv), "0.13"},
      {Format("%.2f", {-0.125}, inv), "-0.13"},
      {Format("%.2f", {2.675}, inv), "2.67"},  // 2.67499999... in binary
      {Format("%.0f", {2.5}, inv), "3"},
      // Rounding up into the first digit kept.
      {Format("%.0f", {0.5}, inv), "1"},
      {Format("%.0f", {-0.5}, inv), "-1"},
      {Format("%.0f", {0.6}, inv), "1"},
      {Format("%.0f", {0.4}, inv), "0"},
      {Format("%.1f", {0.05}, inv), "0.1"},
      {Format("%.2f", {0.005}, inv), "0.01"},
      {Format("%.2f", {0.0051}, inv), "0.01"},
      {Format("%.0n", {0.96}, inv), "1"},
      {Format("%.2f", {-0.001}, inv), "0.00"},
      {Format("%.2f", {1.5}, rus), "1,50"},
      {Format("%e", {1.0}, inv), "1.00000000000000E+000"},
      {Format("%.3e", {-12345.678}, inv), "-1.23E+004"},
      {Format("%g", {0.1}, inv), "0.1"},
      {Format("%g", {1234.5}, inv), "1234.5"},
      {Format("%n", {1234567.891}, inv), "1,234,567.89"},
      {Format("%m", {-1234.5}, inv), "(\xA4" "1,234.50)"},
      {Format("%m", {1234.5}, rus), "1\xA0" "234,50 \xF0."},
      {Format("%m", {-1234.5}, rus), "-1\xA0" "234,50 \xF0."},
  });
}

// Fifteen significant digits are kept. 1E15 would need sixteen and switches to exponent form, as
// does 0.00001, while 0.0001 is still written plainly. The row with 18 digits shows that extended
// precision survives, since a double third would differ in its last places.
TEST(FloatToStr, GeneralFormWith15Digits) {
  const TFormatSettings& inv = TFormatSettings::Invariant();
  ExpectAll({
      {FloatToStr(static_cast<double>(0.1f), inv), "0.100000001490116"},
      {FloatToStr(0.1, inv), "0.1"},
      {FloatToStr(-1.5, inv), "-1.5"},
      {FloatToStr(0, inv), "0"},
      {FloatToStr(100, inv), "100"},
      {FloatToStr(123456789012345.0, inv), "123456789012345"},
      {FloatToStr(1e15, inv), "1E15"},
      {FloatToStr(0.0001, inv), "0.0001"},
      {FloatToStr(0.00001, inv), "1E-5"},
      {FloatToStr(1.0 / 3, inv), "0.333333333333333"},
      {FloatToStr(2.0 / 3, inv), "0.666666666666667"},
      {FloatToStr(9.9999999999999999, inv), "10"},
      {FloatToStr(1.5, TFormatSettings::Russian()), "1,5"},
      {FloatToStr(std::numeric_limits<double>::quiet_NaN(), inv), "NAN"},
      {FloatToStr(-std::numeric_limits<double>::infinity(), inv), "-INF"},
      // Extended values beyond a double's range or precision.
      {FloatToStr(1e4000L, inv), "1E4000"},
      {FloatToStr(-1.5e-4000L, inv), "-1.5E-4000"},
      {FloatToStr(1.0L / 3, inv), "0.333333333333333"},
      {FloatToStrF(1.0L / 3, TFloatFormat::ffGeneral, 18, 0, inv), "0.333333333333333333"},
  });
}

TEST(Format, ArgumentsThatDontFitRaise) {
  struct Bad {
    std::string Template;
    std::string Message;
  };
  // Only EConvertError is turned into text; another exception type would escape and fail the test.
  auto raise = [](auto call) -> std::string {
    try {
      call();
    } catch (const EConvertError& e) {
      return e.Message();
    }
    return "no exception";
  };
  EXPECT_EQ(raise([] { Format("%d and %d", {1}); }), "No argument for format '%d and %d'");
  // The index points past the single argument, which counts as a missing argument, not as a bad
  // format.
  EXPECT_EQ(raise([] { Format("%5:d", {1}); }), "No argument for format '%5:d'");
  EXPECT_EQ(raise([] { Format("%d", {"abc"}); }), "Format '%d' invalid or incompatible with argument");
  // An integer is not converted for a real format, and a real is not accepted as text below.
  EXPECT_EQ(raise([] { Format("%f", {1}); }), "Format '%f' invalid or incompatible with argument");
  EXPECT_EQ(raise([] { Format("%s", {1.5}); }), "Format '%s' invalid or incompatible with argument");
  EXPECT_EQ(raise([] { Format("%p", {5}); }), "Format '%p' invalid or incompatible with argument");
  EXPECT_EQ(raise([] { Format("%k", {5}); }), "Format '%k' invalid or incompatible with argument");
  // A percent sign at the end has no letter after it; a literal one must be doubled.
  EXPECT_EQ(raise([] { Format("50%", {}); }), "Format '50%' invalid or incompatible with argument");
  // The star takes its width from the argument list, so that argument must be an integer.
  EXPECT_EQ(raise([] { Format("%*d", {"x", 5}); }), "Format '%*d' invalid or incompatible with argument");
  EXPECT_EQ(raise([] { Format("%16777216d", {5}); }), "Format '%16777216d' invalid or incompatible with argument");
  // The width limit holds for a value passed through the star as well as for one written in the
  // template.
  EXPECT_EQ(raise([] { Format("%*d", {16777216, 5}); }), "Format '%*d' invalid or incompatible with argument");
}

}  // namespace
}  // namespace plat
