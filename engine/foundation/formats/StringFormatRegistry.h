#pragma once
// The process-wide list of string formats, and the two conversions that go through it.
//
// The list starts with the plain, HEX, HEXL, MIME64, UU and XX formats. A format whose
// identifier is already listed replaces the listed one.

#include <cstdint>
#include <string>
#include <string_view>

#include "engine/foundation/formats/StringFormat.h"

namespace qdb {

// The registered format with that identifier (fmtDEFAULT gives the default one), or
// nil.
const TStringFormat* FindStringFormat(std::int32_t Format);

// Lists Format, which must live as long as the process.
void RegisterStringFormat(const TStringFormat& Format);

// Text of the given format into bytes. Empty for a nil Value, format 0 or an empty
// text; a Len below 0 means Value is zero-terminated. Raises EStringFormat
// "String Format "%d" not exists." for an identifier that is not registered and
// "Input is not an valid %s Format." for text that the format does not accept.
std::string FormatToBytes(const void* Value, std::int32_t Len, std::int32_t Format);
std::string FormatToBytes(std::string_view Value, std::int32_t Format);

// Bytes into text of the given format. Empty for a nil Value, format 0 or a Len that
// is not positive. Raises like FormatToBytes, with "Input can not be convert to %s
// Format." for bytes that the format does not accept.
std::string BytesToFormat(const void* Value, std::int32_t Len, std::int32_t Format);
std::string BytesToFormat(std::string_view Value, std::int32_t Format);

}  // namespace qdb
