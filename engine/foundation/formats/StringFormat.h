#pragma once
// TStringFormat: a way of writing bytes as text. The plain format copies the bytes
// unchanged; its descendants (hexadecimal, Base64, uu- and xx-coding) code them.
//
// Every format has a numeric identifier, a display name and a character table: the
// characters of its code, followed by separators and markers that its text may carry
// and that decoding skips. Formats hold no state that changes, so one instance of each
// serves the whole process (see StringFormatRegistry.h).

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/rtl/Exception.h"

namespace qdb {

// Identifiers of the registered formats.
constexpr std::int32_t fmtCOPY = 1;
constexpr std::int32_t fmtHEX = 16;
constexpr std::int32_t fmtHEXL = 1016;
constexpr std::int32_t fmtMIME64 = 4196;
constexpr std::int32_t fmtUU = 21845;
constexpr std::int32_t fmtXX = 22616;
// Stands for DefaultStringFormat wherever a format is asked for.
constexpr std::int32_t fmtDEFAULT = -1;
constexpr std::int32_t DefaultStringFormat = fmtMIME64;

// A text or a byte string that a format cannot convert, or a format that is not
// registered.
class EStringFormat : public plat::Exception {
public:
  using plat::Exception::Exception;
};

class TStringFormat {
public:
  // The plain format: "copy Input to Output".
  TStringFormat();
  virtual ~TStringFormat() = default;
  TStringFormat(const TStringFormat&) = delete;
  TStringFormat& operator=(const TStringFormat&) = delete;

  // Text of this format into the bytes it stands for.
  virtual std::string ToStr(std::string_view Value) const;
  // Bytes into text of this format.
  virtual std::string StrTo(std::string_view Value) const;
  // Whether Value may be converted: with ToStr true Value is text to be turned into
  // bytes, otherwise bytes to be turned into text. The plain format takes anything.
  virtual bool IsValid(std::string_view Value, bool ToStr) const;

  std::string_view Name() const { return FName; }
  std::int32_t Format() const { return FFormat; }
  std::string_view CharTable() const { return FCharTable; }

  // Raises "Input is not an valid %s Format." with this format's name.
  [[noreturn]] void RaiseInvalidInput() const;

protected:
  TStringFormat(std::int32_t Format, std::string_view Name, std::string_view CharTable);

  static constexpr std::uint8_t kNotInTable = 0xFF;
  // The position of c in the character table, or kNotInTable.
  std::uint8_t TableIndex(char c) const { return FTableIndex[static_cast<std::uint8_t>(c)]; }
  bool IsInCharTable(std::string_view Text) const;

private:
  std::int32_t FFormat;
  std::string_view FName;
  std::string_view FCharTable;
  std::array<std::uint8_t, 256> FTableIndex;
};

}  // namespace qdb
