/*
 * Keeps a list of format pointers guarded by a mutex, filled with the built-in formats on first
 * use, and routes the conversions through it. A conversion returns early for format 0 or empty
 * input, then finds the format, lets it check the input and only then converts. The lock covers
 * the lookup but not the conversion, which relies on formats not changing once listed.
 */
#include "engine/foundation/formats/StringFormatRegistry.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <vector>

#include "engine/foundation/formats/StringFormat_HEX.h"
#include "engine/foundation/formats/StringFormat_MIME64.h"
#include "engine/foundation/formats/StringFormat_UU.h"
#include "platform/rtl/Format.h"

namespace qdb {

namespace {

class StringFormatList {
public:
  // The list is built on the first call, so it is ready even for a registration made during static
  // initialisation.
  static StringFormatList& Instance() {
    static StringFormatList list;
    return list;
  }

  const TStringFormat* Find(std::int32_t Format) {
    if (Format == fmtDEFAULT) Format = DefaultStringFormat;
    std::lock_guard<std::mutex> lock(FLock);
    auto it = Listed(Format);
    return it == FFormats.end() ? nullptr : *it;
  }

  // Replacing swaps only the pointer: a caller that already got the old format from Find goes on
  // using it.
  void Register(const TStringFormat& Format) {
    std::lock_guard<std::mutex> lock(FLock);
    auto it = Listed(Format.Format());
    if (it == FFormats.end())
      FFormats.push_back(&Format);
    else
      *it = &Format;
  }

private:
  // These statics are complete before the list is, so they are destroyed after it and its pointers
  // stay valid.
  StringFormatList() {
    static const TStringFormat copy;
    static const TStringFormat_HEX hex;
    static const TStringFormat_HEXL hexLower;
    static const TStringFormat_MIME64 mime64;
    static const TStringFormat_UU uu;
    static const TStringFormat_XX xx;
    FFormats = {&copy, &hex, &hexLower, &mime64, &uu, &xx};
  }

  // Callers hold FLock, as a push_back could move the storage during the search.
  std::vector<const TStringFormat*>::iterator Listed(std::int32_t Format) {
    return std::find_if(FFormats.begin(), FFormats.end(),
                        [Format](const TStringFormat* f) { return f->Format() == Format; });
  }

  std::mutex FLock;
  std::vector<const TStringFormat*> FFormats;
};

const TStringFormat& RegisteredFormat(std::int32_t Format) {
  const TStringFormat* format = FindStringFormat(Format);
  if (format == nullptr) throw EStringFormat(plat::Format("String Format \"%d\" not exists.", {Format}));
  return *format;
}

}  // namespace

const TStringFormat* FindStringFormat(std::int32_t Format) { return StringFormatList::Instance().Find(Format); }

void RegisterStringFormat(const TStringFormat& Format) { StringFormatList::Instance().Register(Format); }

std::string FormatToBytes(std::string_view Value, std::int32_t Format) {
  if (Format == 0 || Value.empty()) return {};
  const TStringFormat& format = RegisteredFormat(Format);
  if (!format.IsValid(Value, true)) format.RaiseInvalidInput();
  return format.ToStr(Value);
}

std::string FormatToBytes(const void* Value, std::int32_t Len, std::int32_t Format) {
  if (Value == nullptr) return {};
  const char* text = static_cast<const char*>(Value);
  // Only a negative Len measures the text; a Len of 0 gives an empty result.
  return FormatToBytes(std::string_view(text, Len < 0 ? std::strlen(text) : static_cast<std::size_t>(Len)), Format);
}

std::string BytesToFormat(std::string_view Value, std::int32_t Format) {
  if (Format == 0 || Value.empty()) return {};
  const TStringFormat& format = RegisteredFormat(Format);
  if (!format.IsValid(Value, false))
    throw EStringFormat(plat::Format("Input can not be convert to %s Format.", {format.Name()}));
  return format.StrTo(Value);
}

std::string BytesToFormat(const void* Value, std::int32_t Len, std::int32_t Format) {
  // Bytes may contain zeros, so a negative Len cannot mean zero-terminated here and gives an empty
  // text.
  if (Value == nullptr || Len <= 0) return {};
  return BytesToFormat(std::string_view(static_cast<const char*>(Value), static_cast<std::size_t>(Len)), Format);
}

}  // namespace qdb
