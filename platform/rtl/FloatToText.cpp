#include "platform/rtl/FloatToText.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace plat {

namespace {

// The platform converted through an 80-bit register that holds 18 decimal digits.
constexpr int kMaxPrecision = 18;
// Enough digits for the exact decimal expansion of any double, and of any extended.
constexpr int kExactDoubleDigits = 770;
constexpr int kExactExtendedDigits = 11520;

int Clamp(int v, int lo, int hi) { return std::min(std::max(v, lo), hi); }

void TrimTrailingZeros(std::string& digits) {
  while (!digits.empty() && digits.back() == '0') digits.pop_back();
}

// Keeps the first `keep` digits of rec.Digits; the dropped part decides the rounding.
// halfEven: ties go to the even digit, as the 80-bit register rounds; otherwise ties
// go away from zero, as the platform's decimal formatting rounds.
void RoundDigits(TFloatRec& rec, int keep, bool halfEven) {
  std::string& d = rec.Digits;
  if (keep >= static_cast<int>(d.size())) return;
  if (keep < 0) {
    d.clear();
    return;
  }
  bool up = d[keep] > '5';
  if (d[keep] == '5') {
    bool exactTie = d.find_first_not_of('0', keep + 1) == std::string::npos;
    up = !exactTie || !halfEven || (keep > 0 && (d[keep - 1] - '0') % 2 == 1);
  }
  d.resize(keep);
  if (up) {
    int i = keep - 1;
    while (i >= 0 && d[i] == '9') d[i--] = '0';
    if (i >= 0) {
      ++d[i];
    } else {
      // Every kept digit was 9, or none was kept: the value rounds up to the next power
      // of ten.
      d.assign(1, '1');
      ++rec.Exponent;
    }
  }
  TrimTrailingZeros(d);
}

std::string ExponentText(int exponent, int minDigits, bool plusSign) {
  std::string s = exponent < 0 ? "-" : (plusSign ? "+" : "");
  std::string n = std::to_string(std::abs(exponent));
  if (static_cast<int>(n.size()) < minDigits) n.insert(0, minDigits - n.size(), '0');
  return s + n;
}

// Digit i of the integer-and-fraction expansion, counting from the first digit.
char DigitAt(const TFloatRec& rec, int i) {
  return i >= 0 && i < static_cast<int>(rec.Digits.size()) ? rec.Digits[i] : '0';
}

std::string FixedText(const TFloatRec& rec, int decimals, char decimalSep, char thousandSep) {
  std::string intPart;
  if (rec.Exponent <= 0) {
    intPart = "0";
  } else {
    for (int i = 0; i < rec.Exponent; ++i) intPart += DigitAt(rec, i);
  }
  if (thousandSep != 0) {
    for (int pos = static_cast<int>(intPart.size()) - 3; pos > 0; pos -= 3) intPart.insert(pos, 1, thousandSep);
  }
  if (decimals <= 0) return intPart;
  std::string text = intPart + decimalSep;
  for (int i = 0; i < decimals; ++i) text += DigitAt(rec, rec.Exponent + i);
  return text;
}

std::string GeneralText(const TFloatRec& rec, int precision, int expDigits, char decimalSep) {
  if (rec.Digits.empty()) return "0";
  const std::string& d = rec.Digits;
  if (rec.Exponent > precision || rec.Exponent < -3) {
    std::string text(1, d[0]);
    if (d.size() > 1) text += decimalSep + d.substr(1);
    return text + "E" + ExponentText(rec.Exponent - 1, expDigits, false);
  }
  if (rec.Exponent <= 0) return std::string("0") + decimalSep + std::string(-rec.Exponent, '0') + d;
  std::string text;
  for (int i = 0; i < rec.Exponent; ++i) text += DigitAt(rec, i);
  if (static_cast<int>(d.size()) > rec.Exponent) text += decimalSep + d.substr(rec.Exponent);
  return text;
}

std::string ExponentFormText(const TFloatRec& rec, int precision, int expDigits, char decimalSep) {
  std::string text(1, DigitAt(rec, 0));
  if (precision > 1) {
    text += decimalSep;
    for (int i = 1; i < precision; ++i) text += DigitAt(rec, i);
  }
  int exponent = rec.Digits.empty() ? 0 : rec.Exponent - 1;
  return text + "E" + ExponentText(exponent, expDigits, true);
}

// The platform's currency patterns; '$' stands for the currency string, '1' for the
// number.
constexpr const char* kPositiveCurrency[] = {"$1", "1$", "$ 1", "1 $"};
constexpr const char* kNegativeCurrency[] = {"($1)", "-$1", "$-1", "$1-", "(1$)", "-1$", "1-$", "1$-",
                                             "-1 $", "-$ 1", "1 $-", "$ 1-", "$ -1", "1- $", "($ 1)", "(1 $)"};

std::string CurrencyText(const std::string& number, bool negative, const TFormatSettings& s) {
  const char* pattern = negative ? kNegativeCurrency[s.NegCurrFormat % 16] : kPositiveCurrency[s.CurrencyFormat % 4];
  std::string text;
  for (const char* p = pattern; *p; ++p) {
    if (*p == '$') text += s.CurrencyString;
    else if (*p == '1') text += number;
    else text += *p;
  }
  return text;
}

}  // namespace

TFloatRec FloatToDecimal(long double Value, int Precision, int Decimals) {
  TFloatRec rec;
  rec.Negative = std::signbit(Value);
  if (std::isnan(Value)) {
    rec.Kind = TFloatRec::Special::NaN;
    return rec;
  }
  if (std::isinf(Value)) {
    rec.Kind = TFloatRec::Special::Inf;
    return rec;
  }
  if (Value == 0) return rec;

  // Values that a double holds need far fewer digits than the rest of the extended ones.
  const long double magnitude = std::fabs(Value);
  const bool fitsDouble = magnitude <= DBL_MAX && static_cast<long double>(static_cast<double>(magnitude)) == magnitude;
  const int digits = fitsDouble ? kExactDoubleDigits : kExactExtendedDigits;
  std::string exact(static_cast<size_t>(digits) + 16, '\0');
  std::snprintf(exact.data(), exact.size(), "%.*Le", digits, magnitude);
  const size_t e = exact.find('e');
  rec.Digits.assign(1, exact[0]);
  rec.Digits.append(exact, 2, e - 2);
  rec.Exponent = std::atoi(exact.c_str() + e + 1) + 1;
  TrimTrailingZeros(rec.Digits);

  RoundDigits(rec, kMaxPrecision, true);
  RoundDigits(rec, std::min(Clamp(Precision, 1, kMaxPrecision), rec.Exponent + Decimals), false);
  return rec;
}

std::string FloatToStrF(long double Value, TFloatFormat Format, int Precision, int Digits, const TFormatSettings& Settings) {
  Precision = Clamp(Precision, 1, kMaxPrecision);
  const bool fixedDecimals = Format == TFloatFormat::ffFixed || Format == TFloatFormat::ffNumber ||
                             Format == TFloatFormat::ffCurrency;
  Digits = fixedDecimals ? Clamp(Digits, 0, kMaxPrecision) : Clamp(Digits, 0, 4);

  TFloatRec rec = FloatToDecimal(Value, Precision, fixedDecimals ? Digits : 9999);
  if (rec.Kind == TFloatRec::Special::NaN) return "NAN";
  if (rec.Kind == TFloatRec::Special::Inf) return rec.Negative ? "-INF" : "INF";
  const bool negative = rec.Negative && !rec.Digits.empty();
  const char sep = Settings.DecimalSeparator;

  // A value with more integer digits than the precision cannot be shown in a fixed
  // form; the platform falls back to the general form.
  if (fixedDecimals && rec.Exponent > Precision) {
    rec = FloatToDecimal(Value, Precision, 9999);
    Format = TFloatFormat::ffGeneral;
    Digits = 0;
  }

  std::string text;
  switch (Format) {
    case TFloatFormat::ffGeneral: text = GeneralText(rec, Precision, Digits, sep); break;
    case TFloatFormat::ffExponent: text = ExponentFormText(rec, Precision, Digits, sep); break;
    case TFloatFormat::ffFixed: text = FixedText(rec, Digits, sep, 0); break;
    case TFloatFormat::ffNumber: text = FixedText(rec, Digits, sep, Settings.ThousandSeparator); break;
    case TFloatFormat::ffCurrency:
      return CurrencyText(FixedText(rec, Digits, sep, Settings.ThousandSeparator), negative, Settings);
  }
  return negative ? "-" + text : text;
}

std::string FloatToStr(long double Value, const TFormatSettings& Settings) {
  return FloatToStrF(Value, TFloatFormat::ffGeneral, 15, 0, Settings);
}

}  // namespace plat
