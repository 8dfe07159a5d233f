#pragma once
// The rows of the MEMO table the SQL benchmarks fill on both sides: an INTEGER key, a
// VARCHAR(40) name (indexed by the benchmarks), a FLOAT and a MEMO body of 200 to 2,000
// bytes; and a checksum over rows read back, which must agree between the sides.

#include <sqlite3.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "bench/support/RecipeRows.h"

namespace qdb::bench {

constexpr const char* kMemoColumns = "(ID INTEGER, Name VARCHAR(40), Val FLOAT, Body MEMO, PRIMARY KEY (ID))";

// A row of the MEMO table: the names are a permutation of the numbers 0 .. Rows - 1,
// written with six digits and a word, so that the names from "N%06d" k up to k + 100
// are exactly 100 rows, and those below "N%06d" k are k rows spread over the table.
struct TMemoRow {
  int ID;
  std::string Name;
  double Val;
  std::string Body;
};

inline std::string NameKey(int Number) {
  char text[16];
  std::snprintf(text, sizeof text, "N%06d", Number);
  return text;
}

inline TMemoRow MemoRowOf(int ID, int Rows) {
  static const char* const kWords[] = {" borscht", " pelmeni", " blini with honey", " kasha", " pirozhki"};
  const int number = static_cast<int>((static_cast<std::int64_t>(ID) * 7919) % Rows);
  std::string body(static_cast<std::size_t>(200 + (ID * 613) % 1801), ' ');
  for (std::size_t i = 0; i < body.size(); ++i) body[i] = static_cast<char>('a' + (ID + i * 7) % 26);
  return {ID, NameKey(number) + kWords[ID % 5], (ID % 1000) / 8.0, std::move(body)};
}

// Binds the row's values to the parameters 1 to 4 of a SQLite INSERT of the table.
inline void BindMemoRow(sqlite3_stmt* Insert, const TMemoRow& Row) {
  sqlite3_bind_int(Insert, 1, Row.ID);
  sqlite3_bind_text(Insert, 2, Row.Name.data(), static_cast<int>(Row.Name.size()), SQLITE_TRANSIENT);
  sqlite3_bind_double(Insert, 3, Row.Val);
  sqlite3_bind_text(Insert, 4, Row.Body.data(), static_cast<int>(Row.Body.size()), SQLITE_TRANSIENT);
}

// The values of one row read back, summed the same way on both sides.
inline void AddMemoRow(std::uint64_t& Sum, std::int64_t ID, const std::string& Name, double Val,
                       const std::string& Body) {
  AddToSum(Sum, ID, static_cast<std::int64_t>(Val * 8), static_cast<std::int64_t>(Body.size()), Name + Body);
}

}  // namespace qdb::bench
