/*
 * Runs the SQL date, time and timestamp parsers over literals and separates their two ways of
 * failing. Text of the wrong form gives false and leaves the output alone, while well-formed text
 * naming an impossible date or time raises EConvertError.
 */
#include "engine/foundation/types/SQLDateLiteral.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/rtl/Exception.h"

namespace qdb {
namespace {

using plat::EncodeDate;
using plat::EncodeTime;
using Parser = bool (*)(std::string_view, plat::TDateTime&);

struct Literal {
  Parser Parse;
  std::string Text;
  bool Accepted;
  double Expected = 0;
};

TEST(SQLDateLiteral, AcceptedAndRefusedForms) {
  const double date = EncodeDate(2024, 3, 5);
  const double time = EncodeTime(14, 7, 9, 0);
  // One trailing character is let through, as in 05X, but two are refused. Days before 1899-12-30
  // are negative and their time is subtracted, so 06:00 in 1812 is the date - 0.25.
  const Literal cases[] = {
      {ParseSQLDate, "2024-03-05", true, date},
      {ParseSQLDate, "2024/03/05", true, date},
      {ParseSQLDate, "2024 03 05X", true, date},
      {ParseSQLDate, "2024-3-05", false},
      {ParseSQLDate, "20240305", false},
      {ParseSQLDate, "2024-03-05XY", false},
      {ParseSQLDate, "2024-03", false},
      {ParseSQLDate, "", false},
      {ParseSQLDate, "99999999999999999999-03-05", false},
      {ParseSQLTime, "14:07:09", true, time},
      {ParseSQLTime, "14.07.09Z", true, time},
      {ParseSQLTime, "14:07", false},
      {ParseSQLTime, "14:07:9", false},
      {ParseSQLTimestamp, "2024-03-05 14:07:09", true, date + time},
      {ParseSQLTimestamp, "1812-03-05 06:00:00", true, EncodeDate(1812, 3, 5) - 0.25},
      {ParseSQLTimestamp, "2024-03-05", false},
      {ParseSQLTimestamp, "2024-03-05 14:07", false},
  };
  for (const Literal& c : cases) {
    // A marker that no case expects, so a parser that stores something before it refuses the text
    // is caught.
    double value = -7;
    EXPECT_EQ(c.Parse(c.Text, value), c.Accepted) << c.Text;
    EXPECT_EQ(value, c.Accepted ? c.Expected : -7) << c.Text;
  }
}

TEST(SQLDateLiteral, ImpossibleValuesRaise) {
  double value = 0;
  EXPECT_THROW(ParseSQLDate("2024-13-05", value), plat::EConvertError);
  EXPECT_THROW(ParseSQLDate("2023-02-29", value), plat::EConvertError);
  EXPECT_THROW(ParseSQLTime("25:00:00", value), plat::EConvertError);
  EXPECT_THROW(ParseSQLTimestamp("2024-03-05 14:60:00", value), plat::EConvertError);
}

}  // namespace
}  // namespace qdb
