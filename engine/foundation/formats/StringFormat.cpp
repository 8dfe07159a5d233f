/*
 * Turns a format's character table into a 256-entry reverse index, which the membership check and
 * the descendants' decoders use to look a character up in one step. The conversions here are plain
 * copies.
 */
#include "engine/foundation/formats/StringFormat.h"

#include <algorithm>

#include "platform/rtl/Format.h"

namespace qdb {

TStringFormat::TStringFormat() : TStringFormat(fmtCOPY, "copy Input to Output", {}) {}

TStringFormat::TStringFormat(std::int32_t Format, std::string_view Name, std::string_view CharTable)
    : FFormat(Format), FName(Name), FCharTable(CharTable) {
  // Positions are kept in one byte, so a table may have at most 255 characters; position 255 would
  // read as kNotInTable.
  FTableIndex.fill(kNotInTable);
  // A character listed twice keeps its first position, the one that carries its value.
  for (std::size_t i = CharTable.size(); i-- > 0;)
    FTableIndex[static_cast<std::uint8_t>(CharTable[i])] = static_cast<std::uint8_t>(i);
}

std::string TStringFormat::ToStr(std::string_view Value) const { return std::string(Value); }

std::string TStringFormat::StrTo(std::string_view Value) const { return std::string(Value); }

bool TStringFormat::IsValid(std::string_view, bool) const { return true; }

// An empty text passes.
bool TStringFormat::IsInCharTable(std::string_view Text) const {
  return std::all_of(Text.begin(), Text.end(), [this](char c) { return TableIndex(c) != kNotInTable; });
}

void TStringFormat::RaiseInvalidInput() const {
  throw EStringFormat(plat::Format("Input is not an valid %s Format.", {FName}));
}

}  // namespace qdb
