/*
 * Moves names between memory and the catalogue's stream form and checks stored numbers before they
 * are used. Names take one of two forms: a short string, which is a length byte and the
 * characters, or a counted name, which puts a count in front of that same short string. Both
 * writers check the length before their first byte goes out, and the counted reader checks the
 * count before it allocates.
 */
#include "engine/storage/catalog/QDBDefStream.h"

#include "engine/foundation/memory/QDBException.h"

namespace qdb {

std::string ToShortString(std::string_view Name) {
  // A shorter or empty name comes back whole; a longer one is cut without an error, unlike in the
  // Check functions below.
  return std::string(Name.substr(0, kMaxShortStringLength));
}

void CheckStoredRange(std::int64_t Value, std::int64_t Low, std::int64_t High, std::string_view What,
                      std::int32_t ErrorCode) {
  if (Value < Low || Value > High) throw EQDBException(ErrorCode, "Stored %s out of range: %d", {What, Value});
}

void CheckStoredCountFits(plat::TStream& Stream, std::int64_t Count, std::int64_t MinItemSize, std::string_view What,
                          std::int32_t ErrorCode) {
  const std::int64_t left = Stream.Size() - Stream.Position();
  // Dividing the bytes left, rather than multiplying Count, keeps a huge Count from overflowing.
  // The division rounds down: 17 bytes hold one item of 9, not two.
  if (Count > left / MinItemSize)
    throw EQDBException(ErrorCode, "Stored %s %d does not fit the %d bytes left in the stream", {What, Count, left});
}

namespace {

void CheckNameFits(std::string_view Name, std::int32_t MaxLength, std::int32_t ErrorCode) {
  if (std::int64_t(Name.size()) > MaxLength)
    throw EQDBException(ErrorCode, "Name '%s' is too long to store: %d characters, at most %d",
                        {Name, std::int64_t(Name.size()), MaxLength});
}

}  // namespace

void CheckShortStringFits(std::string_view Name, std::int32_t LengthCode) {
  CheckNameFits(Name, kMaxShortStringLength, LengthCode);
}

void WriteShortString(plat::TStream& Stream, std::string_view Name, std::int32_t LengthCode, std::int32_t NameCode) {
  CheckShortStringFits(Name, LengthCode);
  // The cast loses nothing, since the check above has limited the size to 255.
  WriteElement<std::uint8_t>(Stream, std::uint8_t(Name.size()), LengthCode);
  WriteStreamExact(Name.data(), std::int32_t(Name.size()), Stream, NameCode);
}

std::string ReadShortString(plat::TStream& Stream, std::int32_t LengthCode, std::int32_t NameCode) {
  // Any value of the byte is a valid length, so no range check is needed; zero gives an empty
  // name.
  std::string name(ReadElement<std::uint8_t>(Stream, LengthCode), '\0');
  ReadStreamExact(name.data(), std::int32_t(name.size()), Stream, NameCode);
  return name;
}

void CheckCountedNameFits(std::string_view Name, const TCountedNameForm& Form) {
  CheckNameFits(Name, Form.MaxLength(), Form.CountCode);
}

void WriteCountedName(plat::TStream& Stream, std::string_view Name, const TCountedNameForm& Form) {
  CheckCountedNameFits(Name, Form);
  const auto length = std::uint8_t(Name.size());
  // The one-byte count relies on the limit of 254: 254 + 1 = 255 still fits, while 255 + 1 would
  // wrap to 0. The four-byte count takes 256 as it is.
  if (Form.CountWidth == 1)
    WriteElement<std::uint8_t>(Stream, std::uint8_t(length + 1), Form.CountCode);
  else
    WriteElement<std::int32_t>(Stream, length + 1, Form.CountCode);
  std::string whole(1, char(length));
  whole += Name;
  WriteStreamExact(whole.data(), std::int32_t(whole.size()), Stream, Form.NameCode);
}

std::string ReadCountedName(plat::TStream& Stream, const TCountedNameForm& Form) {
  const std::int64_t count = Form.CountWidth == 1 ? ReadElement<std::uint8_t>(Stream, Form.CountCode)
                                                  : ReadElement<std::int32_t>(Stream, Form.CountCode);
  // The count includes the length byte, so it is at least 1; this also makes sure that whole[0]
  // below exists.
  CheckStoredRange(count, 1, Form.MaxLength() + 1, "name count", Form.CountCode);
  std::string whole(count, '\0');
  ReadStreamExact(whole.data(), std::int32_t(count), Stream, Form.NameCode);
  // The cast is needed because char may be signed, and lengths above 127 would then read as
  // negative.
  const auto length = std::uint8_t(whole[0]);
  // The length is stored twice, and the two must agree: count 3 goes with length byte 2 and no
  // other.
  if (length != count - 1)
    throw EQDBException(Form.NameCode, "Stored name length %d disagrees with its count %d", {length, count});
  return whole.substr(1);
}

}  // namespace qdb
