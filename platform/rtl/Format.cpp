/*
 * Expands a template into text by walking it once from left to right: literal runs are copied, and
 * each specifier is parsed, converted by its type letter and then padded. Parsing and conversion
 * share one argument cursor, which '*' numbers and converted values advance and an index moves. A
 * specifier must therefore be parsed to its end before its value is fetched. A mismatch raises
 * EConvertError, and the text built so far is lost.
 */
#include "platform/rtl/Format.h"

#include <cstdint>

#include "platform/rtl/Exception.h"
#include "platform/rtl/FloatToText.h"
#include "platform/text/CodePage.h"

namespace plat {

namespace {

// Kept apart from 0 because precision 0 has a meaning of its own: "%.0f" shows no decimals, "%f"
// shows two.
constexpr int kUnset = -1;
// The largest index, width or precision.
constexpr int kMaxNumber = 0xFFFFFF;

// One parsed specifier, with any '*' already replaced by its argument's number.
struct Specifier {
  bool LeftJustify = false;
  int Width = kUnset;
  int Precision = kUnset;
  char Type = 0;  // upper case
};

// Good for one Run: the argument cursor is not reset, so a second Run would go on from where the
// first stopped.
class Formatter {
public:
  Formatter(std::string_view tmpl, std::span<const TVarRec> args, const TFormatSettings& settings)
      : FTemplate(tmpl), FArgs(args), FSettings(settings) {}

  std::string Run() {
    std::string out;
    size_t i = 0;
    while (i < FTemplate.size()) {
      size_t pct = FTemplate.find('%', i);
      if (pct == std::string_view::npos) pct = FTemplate.size();
      out.append(FTemplate.substr(i, pct - i));
      if (pct == FTemplate.size()) break;
      i = pct + 1;
      if (i < FTemplate.size() && FTemplate[i] == '%') {
        out += '%';
        ++i;
        continue;
      }
      Specifier specifier = ParseSpecifier(i);
      // Any '*' arguments were taken while parsing, so the value comes after them: "%*d" with 5
      // and 42 gives 42 behind three blanks.
      out += Pad(Convert(specifier, NextArg()), specifier);
    }
    return out;
  }

private:
  [[noreturn]] void InvalidFormat() const {
    throw EConvertError("Format '" + std::string(FTemplate) + "' invalid or incompatible with argument");
  }
  [[noreturn]] void ArgumentMissing() const {
    throw EConvertError("No argument for format '" + std::string(FTemplate) + "'");
  }

  // The one bounds check on the cursor; an index past the end is noticed here, not where it is
  // parsed.
  const TVarRec& NextArg() {
    if (FNextArg >= FArgs.size()) ArgumentMissing();
    return FArgs[FNextArg++];
  }

  // A number written in the template, or '*' for the next argument; kUnset if neither,
  // and for a negative argument, which neither pads nor cuts.
  int ReadNumber(size_t& i) {
    if (i < FTemplate.size() && FTemplate[i] == '*') {
      ++i;
      const TVarRec& arg = NextArg();
      if (arg.GetKind() != TVarRec::Kind::Integer) InvalidFormat();
      return arg.AsInt64() < 0 ? kUnset : CheckedNumber(arg.AsInt64());
    }
    int value = kUnset;
    while (i < FTemplate.size() && FTemplate[i] >= '0' && FTemplate[i] <= '9') {
      value = CheckedNumber((value == kUnset ? 0 : std::int64_t{value}) * 10 + (FTemplate[i++] - '0'));
    }
    return value;
  }

  // Tested after each digit, so the running value stays far below the 64-bit limit however many
  // digits the template holds. Negative values must be handled by the caller.
  int CheckedNumber(std::int64_t value) const {
    if (value > kMaxNumber) InvalidFormat();
    return static_cast<int>(value);
  }

  // The first number is an index if ':' follows, otherwise the width. In "%1:5d" the 1 moves the
  // cursor and 5 becomes the width; in "%5d" the 5 is kept as the width.
  Specifier ParseSpecifier(size_t& i) {
    Specifier specifier;
    int number = ReadNumber(i);
    if (i < FTemplate.size() && FTemplate[i] == ':') {
      ++i;
      // The move lasts: after "%0:d" a plain "%d" takes argument 1. A ':' without a number goes
      // back to argument 0.
      FNextArg = number == kUnset ? 0 : static_cast<size_t>(number);
      number = kUnset;
    }
    if (number == kUnset) {
      if (i < FTemplate.size() && FTemplate[i] == '-') {
        specifier.LeftJustify = true;
        ++i;
      }
      number = ReadNumber(i);
    }
    specifier.Width = number;
    if (i < FTemplate.size() && FTemplate[i] == '.') {
      ++i;
      // Remembered so that a negative '*' precision stays unset and gets the type's default
      // instead of 0.
      const bool fromArgument = i < FTemplate.size() && FTemplate[i] == '*';
      specifier.Precision = ReadNumber(i);
      // A '.' without digits is precision 0.
      if (specifier.Precision == kUnset && !fromArgument) specifier.Precision = 0;
    }
    if (i >= FTemplate.size()) InvalidFormat();
    char type = FTemplate[i++];
    specifier.Type = (type >= 'a' && type <= 'z') ? static_cast<char>(type - 'a' + 'A') : type;
    return specifier;
  }

  // Width is a minimum counted in bytes; longer text is returned whole.
  std::string Pad(std::string text, const Specifier& specifier) const {
    if (specifier.Width == kUnset || static_cast<int>(text.size()) >= specifier.Width) return text;
    std::string fill(specifier.Width - text.size(), ' ');
    return specifier.LeftJustify ? text + fill : fill + text;
  }

  // Precision is a minimum digit count here. Decimal adds the sign afterwards, so "%.5d" of -42
  // gives "-00042".
  static std::string ZeroPad(std::string digits, int precision) {
    if (precision != kUnset && static_cast<int>(digits.size()) < precision) digits.insert(0, precision - digits.size(), '0');
    return digits;
  }

  static std::string Hex(std::uint64_t v) {
    static const char kDigits[] = "0123456789ABCDEF";
    std::string s;
    // The body runs at least once, so zero gives "0" and not an empty text.
    do {
      s.insert(s.begin(), kDigits[v & 15]);
      v >>= 4;
    } while (v != 0);
    return s;
  }

  std::string Convert(const Specifier& specifier, const TVarRec& arg) {
    switch (specifier.Type) {
      case 'D': return Decimal(specifier, arg);
      case 'U': return Unsigned(specifier, arg);
      case 'X': return HexNumber(specifier, arg);
      case 'E': case 'F': case 'G': case 'N': case 'M': return Real(specifier, arg);
      case 'P': return PointerText(arg);
      case 'S': return Text(specifier, arg);
      default: InvalidFormat();
    }
  }

  std::string Decimal(const Specifier& specifier, const TVarRec& arg) {
    if (!arg.IsInteger()) InvalidFormat();
    if (arg.GetKind() == TVarRec::Kind::UInt64) return ZeroPad(std::to_string(arg.AsUInt64()), specifier.Precision);
    std::int64_t v = arg.AsInt64();
    // Negated as unsigned because the lowest 64-bit value has no positive counterpart in the
    // signed type.
    std::uint64_t magnitude = v < 0 ? 0 - static_cast<std::uint64_t>(v) : static_cast<std::uint64_t>(v);
    std::string digits = ZeroPad(std::to_string(magnitude), specifier.Precision);
    return v < 0 ? "-" + digits : digits;
  }

  // A 32-bit argument is read as its unsigned 32-bit pattern, a 64-bit one as 64 bits.
  std::uint64_t UnsignedBits(const TVarRec& arg) {
    if (!arg.IsInteger()) InvalidFormat();
    // Drops the sign extension: -1 becomes FFFFFFFF, not sixteen F digits.
    if (arg.GetKind() == TVarRec::Kind::Integer) return static_cast<std::uint32_t>(arg.AsInt64());
    return arg.AsUInt64();
  }

  std::string Unsigned(const Specifier& specifier, const TVarRec& arg) {
    return ZeroPad(std::to_string(UnsignedBits(arg)), specifier.Precision);
  }

  std::string HexNumber(const Specifier& specifier, const TVarRec& arg) { return ZeroPad(Hex(UnsignedBits(arg)), specifier.Precision); }

  // For E and G the precision counts significant digits, and exponents get at least three digits:
  // "%g" of 1e20 gives "1E020". For F, N and M it counts decimals, with 18 significant digits; a
  // value with more integer digits falls back to the general form.
  std::string Real(const Specifier& specifier, const TVarRec& arg) {
    if (arg.GetKind() != TVarRec::Kind::Extended) InvalidFormat();
    const double v = arg.AsDouble();
    const int p = specifier.Precision;
    switch (specifier.Type) {
      case 'E': return FloatToStrF(v, TFloatFormat::ffExponent, p == kUnset ? 15 : p, 3, FSettings);
      case 'F': return FloatToStrF(v, TFloatFormat::ffFixed, 18, p == kUnset ? 2 : p, FSettings);
      case 'G': return FloatToStrF(v, TFloatFormat::ffGeneral, p == kUnset ? 15 : p, 3, FSettings);
      case 'N': return FloatToStrF(v, TFloatFormat::ffNumber, 18, p == kUnset ? 2 : p, FSettings);
      default:
        return FloatToStrF(v, TFloatFormat::ffCurrency, 18, p == kUnset ? FSettings.CurrencyDecimals : p, FSettings);
    }
  }

  std::string PointerText(const TVarRec& arg) {
    if (arg.GetKind() != TVarRec::Kind::Pointer) InvalidFormat();
    // Padded to the full pointer size, two digits a byte; the specifier's precision is not used.
    return ZeroPad(Hex(reinterpret_cast<std::uintptr_t>(arg.AsPointer())), sizeof(void*) * 2);
  }

  std::string Text(const Specifier& specifier, const TVarRec& arg) {
    if (!arg.IsText()) InvalidFormat();
    std::string text = arg.IsWideText() ? WideToAnsi(arg.AsWide()) : std::string(arg.AsAnsi());
    // For text the precision is a maximum, counted in bytes after the conversion to ANSI: "%.3s"
    // of "abcdef" gives "abc".
    if (specifier.Precision != kUnset && static_cast<int>(text.size()) > specifier.Precision) text.resize(specifier.Precision);
    return text;
  }

  // The template, arguments and settings are borrowed and must outlive the Formatter.
  std::string_view FTemplate;
  std::span<const TVarRec> FArgs;
  const TFormatSettings& FSettings;
  size_t FNextArg = 0;
};

}  // namespace

std::string FormatArgs(std::string_view Template, std::span<const TVarRec> Args, const TFormatSettings& Settings) {
  return Formatter(Template, Args, Settings).Run();
}

}  // namespace plat
