#include "platform/rtl/Format.h"

#include <cstdint>

#include "platform/rtl/Exception.h"
#include "platform/rtl/FloatToText.h"
#include "platform/text/CodePage.h"

namespace plat {

namespace {

constexpr int kUnset = -1;

struct Spec {
  bool LeftJustify = false;
  int Width = kUnset;
  int Precision = kUnset;
  char Type = 0;  // upper case
};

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
      Spec spec = ParseSpec(i);
      out += Pad(Convert(spec, NextArg()), spec);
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

  const TVarRec& NextArg() {
    if (FNextArg >= FArgs.size()) ArgumentMissing();
    return FArgs[FNextArg++];
  }

  // A number written in the template, or '*' for the next argument; kUnset if neither.
  int ReadNumber(size_t& i) {
    if (i < FTemplate.size() && FTemplate[i] == '*') {
      ++i;
      const TVarRec& arg = NextArg();
      if (arg.GetKind() != TVarRec::Kind::Integer) InvalidFormat();
      return static_cast<int>(arg.AsInt64());
    }
    int value = kUnset;
    while (i < FTemplate.size() && FTemplate[i] >= '0' && FTemplate[i] <= '9') {
      value = (value == kUnset ? 0 : value) * 10 + (FTemplate[i++] - '0');
      if (value > 0xFFFFFF) InvalidFormat();
    }
    return value;
  }

  Spec ParseSpec(size_t& i) {
    Spec spec;
    int number = ReadNumber(i);
    if (i < FTemplate.size() && FTemplate[i] == ':') {
      ++i;
      FNextArg = number == kUnset ? 0 : static_cast<size_t>(number);
      number = kUnset;
    }
    if (number == kUnset) {
      if (i < FTemplate.size() && FTemplate[i] == '-') {
        spec.LeftJustify = true;
        ++i;
      }
      number = ReadNumber(i);
    }
    spec.Width = number;
    if (i < FTemplate.size() && FTemplate[i] == '.') {
      ++i;
      spec.Precision = ReadNumber(i);
      if (spec.Precision == kUnset) spec.Precision = 0;
    }
    if (i >= FTemplate.size()) InvalidFormat();
    char type = FTemplate[i++];
    spec.Type = (type >= 'a' && type <= 'z') ? static_cast<char>(type - 'a' + 'A') : type;
    return spec;
  }

  std::string Pad(std::string text, const Spec& spec) const {
    if (spec.Width == kUnset || static_cast<int>(text.size()) >= spec.Width) return text;
    std::string fill(spec.Width - text.size(), ' ');
    return spec.LeftJustify ? text + fill : fill + text;
  }

  static std::string ZeroPad(std::string digits, int precision) {
    if (precision != kUnset && static_cast<int>(digits.size()) < precision) digits.insert(0, precision - digits.size(), '0');
    return digits;
  }

  static std::string Hex(std::uint64_t v) {
    static const char kDigits[] = "0123456789ABCDEF";
    std::string s;
    do {
      s.insert(s.begin(), kDigits[v & 15]);
      v >>= 4;
    } while (v != 0);
    return s;
  }

  std::string Convert(const Spec& spec, const TVarRec& arg) {
    switch (spec.Type) {
      case 'D': return Decimal(spec, arg);
      case 'U': return Unsigned(spec, arg);
      case 'X': return HexNumber(spec, arg);
      case 'E': case 'F': case 'G': case 'N': case 'M': return Real(spec, arg);
      case 'P': return PointerText(arg);
      case 'S': return Text(spec, arg);
      default: InvalidFormat();
    }
  }

  std::string Decimal(const Spec& spec, const TVarRec& arg) {
    if (!arg.IsInteger()) InvalidFormat();
    if (arg.GetKind() == TVarRec::Kind::UInt64) return ZeroPad(std::to_string(arg.AsUInt64()), spec.Precision);
    std::int64_t v = arg.AsInt64();
    std::uint64_t magnitude = v < 0 ? 0 - static_cast<std::uint64_t>(v) : static_cast<std::uint64_t>(v);
    std::string digits = ZeroPad(std::to_string(magnitude), spec.Precision);
    return v < 0 ? "-" + digits : digits;
  }

  // A 32-bit argument is read as its unsigned 32-bit pattern, a 64-bit one as 64 bits.
  std::uint64_t UnsignedBits(const TVarRec& arg) {
    if (!arg.IsInteger()) InvalidFormat();
    if (arg.GetKind() == TVarRec::Kind::Integer) return static_cast<std::uint32_t>(arg.AsInt64());
    return arg.AsUInt64();
  }

  std::string Unsigned(const Spec& spec, const TVarRec& arg) {
    return ZeroPad(std::to_string(UnsignedBits(arg)), spec.Precision);
  }

  std::string HexNumber(const Spec& spec, const TVarRec& arg) { return ZeroPad(Hex(UnsignedBits(arg)), spec.Precision); }

  std::string Real(const Spec& spec, const TVarRec& arg) {
    if (arg.GetKind() != TVarRec::Kind::Extended) InvalidFormat();
    const double v = arg.AsDouble();
    const int p = spec.Precision;
    switch (spec.Type) {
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
    return ZeroPad(Hex(reinterpret_cast<std::uintptr_t>(arg.AsPointer())), sizeof(void*) * 2);
  }

  std::string Text(const Spec& spec, const TVarRec& arg) {
    if (!arg.IsText()) InvalidFormat();
    std::string text = arg.IsWideText() ? WideToAnsi(arg.AsWide()) : std::string(arg.AsAnsi());
    if (spec.Precision != kUnset && static_cast<int>(text.size()) > spec.Precision) text.resize(spec.Precision);
    return text;
  }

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
