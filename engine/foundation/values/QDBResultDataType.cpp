#include "engine/foundation/values/QDBResultDataType.h"

#include <array>

#include "engine/foundation/types/SQLFieldType.h"

namespace qdb {

namespace {

// One cell: the result for arithmetic and for a comparison; a plain type serves both.
struct TResultCell {
  constexpr TResultCell(TQDBBaseFieldType Both = bftUnknown) : Arithmetic(Both), Comparison(Both) {}
  constexpr TResultCell(TQDBBaseFieldType ForArithmetic, TQDBBaseFieldType ForComparison)
      : Arithmetic(ForArithmetic), Comparison(ForComparison) {}

  TQDBBaseFieldType Arithmetic;
  TQDBBaseFieldType Comparison;
};

constexpr TQDBBaseFieldType C = bftChar, WC = bftWideChar, V = bftVarchar, WV = bftWideVarchar,
                            I8 = bftSignedInt8, I16 = bftSignedInt16, I32 = bftSignedInt32, I64 = bftSignedInt64,
                            U8 = bftUnsignedInt8, U16 = bftUnsignedInt16, U32 = bftUnsignedInt32, S = bftSingle,
                            D = bftDouble, E = bftExtended, Dt = bftDate, Tm = bftTime, DT = bftDateTime,
                            Cl = bftClob, WCl = bftWideClob, L = bftLogical, Cy = bftCurrency, no = bftUnknown;

// The types of the table's rows and columns, in their order. bftUnknown, bftBlob,
// bftBytes, bftVarBytes and bftBFile combine with nothing.
constexpr std::array<TQDBBaseFieldType, 21> kTableTypes = {C,  WC, V, WV, I8, I16, I32, I64, U8, U16, U32,
                                                           S,  D,  E, Dt, Tm, DT,  Cl,  WCl, L,  Cy};

// A string with a date, time or date-time: the string for arithmetic, the date type
// for a comparison.
constexpr TResultCell C_Dt{C, Dt}, C_Tm{C, Tm}, C_DT{C, DT}, WC_Dt{WC, Dt}, WC_Tm{WC, Tm}, WC_DT{WC, DT},
    V_Dt{V, Dt}, V_Tm{V, Tm}, V_DT{V, DT}, WV_Dt{WV, Dt}, WV_Tm{WV, Tm}, WV_DT{WV, DT};
// A signed 8- or 16-bit integer with an unsigned 16- or 32-bit one: the unsigned type
// for arithmetic, a signed type wide enough for both in a comparison.
constexpr TResultCell U16_I32{U16, I32}, U32_I64{U32, I64};
// A currency (a double) with a real: the table's type for arithmetic; in a comparison
// the currency with a single or a double, an extended with a currency, whichever side
// each is on, so that neither value is rounded.
constexpr TResultCell S_Cy{S, Cy}, D_Cy{D, Cy}, Cy_E{Cy, E};

// clang-format off
constexpr TResultCell kTable[21][21] = {
  //        C     WC     V     WV     I8   I16  I32  I64  U8   U16      U32      S     D     E   Dt     Tm     DT     Cl  WCl  L    Cy
  /*C  */ {C,    WC,    V,    WV,    C,   C,   C,   C,   C,   C,       C,       C,    C,    C,  C_Dt,  C_Tm,  C_DT,  C,  WC,  C,   C},
  /*WC */ {WC,   WC,    WC,   WV,    WC,  WC,  WC,  WC,  WC,  WC,      WC,      WC,   WC,   WC, WC_Dt, WC_Tm, WC_DT, WC, WC,  WC,  WC},
  /*V  */ {V,    WC,    V,    WV,    V,   V,   V,   V,   V,   V,       V,       V,    V,    V,  V_Dt,  V_Tm,  V_DT,  V,  WV,  V,   V},
  /*WV */ {WV,   WV,    WV,   WV,    WV,  WV,  WV,  WV,  WV,  WV,      WV,      WV,   WV,   WV, WV_Dt, WV_Tm, WV_DT, WV, WV,  WV,  WV},
  /*I8 */ {C,    WC,    V,    WV,    I8,  I16, I32, I64, I16, U16_I32, U32_I64, S,    D,    E,  Dt,    Tm,    DT,    no, no,  I8,  Cy},
  /*I16*/ {C,    WC,    V,    WV,    I16, I16, I32, I64, I16, U16_I32, U32_I64, S,    D,    E,  Dt,    Tm,    DT,    no, no,  I16, Cy},
  /*I32*/ {C,    WC,    V,    WV,    I32, I32, I32, I64, I32, I32,     I64,     S,    D,    E,  Dt,    Tm,    DT,    no, no,  I32, Cy},
  /*I64*/ {C,    WC,    V,    WV,    I64, I64, I64, I64, I64, I64,     I64,     S,    D,    E,  Dt,    Tm,    DT,    no, no,  I64, Cy},
  /*U8 */ {C,    WC,    V,    WV,    I16, I16, I32, I64, U8,  U16,     U32,     S,    D,    E,  Dt,    Tm,    DT,    no, no,  U8,  Cy},
  /*U16*/ {C,    WC,    V,    WV,    I32, I32, I32, I64, U16, U16,     U32,     S,    D,    E,  Dt,    Tm,    DT,    no, no,  U16, Cy},
  /*U32*/ {C,    WC,    V,    WV,    I64, I64, I64, I64, U32, U32,     U32,     S,    D,    E,  Dt,    Tm,    DT,    no, no,  U32, Cy},
  /*S  */ {C,    WC,    V,    WV,    S,   S,   S,   S,   S,   S,       S,       S,    D,    E,  Dt,    Tm,    DT,    no, no,  S,   Cy},
  /*D  */ {C,    WC,    V,    WV,    D,   D,   D,   D,   D,   D,       D,       D,    D,    E,  Dt,    Tm,    DT,    no, no,  D,   Cy},
  /*E  */ {C,    WC,    V,    WV,    E,   E,   E,   E,   E,   E,       E,       E,    E,    E,  Dt,    Tm,    DT,    no, no,  E,   Cy_E},
  /*Dt */ {C_Dt, WC_Dt, V_Dt, WV_Dt, Dt,  Dt,  Dt,  Dt,  Dt,  Dt,      Dt,      Dt,   Dt,   Dt, Dt,    DT,    DT,    no, no,  no,  no},
  /*Tm */ {C_Tm, WC_Tm, V_Tm, WV_Tm, Tm,  Tm,  Tm,  Tm,  Tm,  Tm,      Tm,      Tm,   Tm,   Tm, DT,    Tm,    DT,    no, no,  no,  no},
  /*DT */ {C_DT, WC_DT, V_DT, WV_DT, DT,  DT,  DT,  DT,  DT,  DT,      DT,      DT,   DT,   DT, DT,    DT,    DT,    no, no,  no,  no},
  /*Cl */ {C,    WC,    V,    WV,    no,  no,  no,  no,  no,  no,      no,      no,   no,   no, no,    no,    no,    C,  WC,  no,  no},
  /*WCl*/ {WC,   WC,    WV,   WV,    no,  no,  no,  no,  no,  no,      no,      no,   no,   no, no,    no,    no,    WC, WC,  no,  no},
  /*L  */ {C,    WC,    V,    WV,    I8,  I16, I32, I64, U8,  U16,     U32,     S,    D,    E,  no,    no,    no,    no, no,  L,   no},
  /*Cy */ {C,    WC,    V,    WV,    Cy,  Cy,  Cy,  Cy,  Cy,  Cy,      Cy,      S_Cy, D_Cy, E,  no,    no,    no,    no, no,  no,  Cy},
};
// clang-format on

// The table spread over every pair of storage types, for a lookup by ordinals.
using TResultTable = std::array<std::array<TResultCell, BaseFieldTypeCount>, BaseFieldTypeCount>;

constexpr TResultTable SpreadTable() {
  TResultTable spread{};
  for (size_t row = 0; row < kTableTypes.size(); ++row)
    for (size_t column = 0; column < kTableTypes.size(); ++column)
      spread[kTableTypes[row]][kTableTypes[column]] = kTable[row][column];
  return spread;
}

constexpr TResultTable kResultTable = SpreadTable();

}  // namespace

TQDBBaseFieldType GetResultDataType(TQDBBaseFieldType Left, TQDBBaseFieldType Right, bool ForComparison) {
  if (Left >= BaseFieldTypeCount || Right >= BaseFieldTypeCount) return bftUnknown;
  const TResultCell& cell = kResultTable[Left][Right];
  return ForComparison ? cell.Comparison : cell.Arithmetic;
}

TQDBAdvancedFieldType GetResultAdvancedFieldType(TQDBAdvancedFieldType Left, TQDBAdvancedFieldType Right,
                                                 bool ForComparison) {
  const TQDBBaseFieldType result =
      GetResultDataType(AdvancedToBaseFieldType(Left), AdvancedToBaseFieldType(Right), ForComparison);
  if (AdvancedToBaseFieldType(Left) == result) return Left;
  if (AdvancedToBaseFieldType(Right) == result) return Right;
  return BaseToAdvancedFieldType(result);
}

}  // namespace qdb
