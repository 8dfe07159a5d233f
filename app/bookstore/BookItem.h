#pragma once
// TBookItem: one item record of an old book file, read with its bodies made into the
// book's own document streams. One object is reused for every record of a file.
//
// Record layout (little-endian): ItemType (1 byte), ID and ParentID (signed 32-bit),
// Name and the four bodies Descr, Struct, Cook, Comment (each a signed 32-bit length
// and that many bytes; a length below 1 is empty), Mark and three reserved words
// (16 bits each). The bodies by version:
//   1     ANSI text: a paragraph per line in the part's element style;
//   2     RTF, read by the RTF reader; a body it refuses is left empty;
//   other the old program's own document stream, which this program cannot read:
//         left empty (from version 5 the file also ends with that program's style
//         sheet, which is not read either).
// Every field is checked against the bytes left before it is read, so a cut or
// damaged record raises EOldBookReadError and is not taken.

#include <cstdint>
#include <string>

#include "app/bookstore/BodyConverter.h"
#include "app/bookstore/BookItemTypes.h"
#include "platform/richtext/ByteArrayStream.h"
#include "platform/richtext/RichViewEdit.h"
#include "platform/rtl/Stream.h"

namespace larderix {

class TOldBookInput;

class TBookItem {
public:
  // Reads the record at Stream's position, converting the bodies in rve (the book
  // window's hidden editor, whose sheet is the book's) with the settings' element
  // styles (Config).
  void LoadFromStream(plat::TStream& Stream, std::uint16_t aVersion, plat::TCustomRichViewEdit& rve);
  // The same with the bodies handed to Converter.
  void LoadFromStream(plat::TStream& Stream, std::uint16_t aVersion, TBodyConverter& Converter);

  // The ItemType byte as read; other values than a section or a recipe are kept.
  TBookItemTypes ItemType = biRecipe;
  std::int32_t ID = 0;
  std::int32_t ParentID = 0;
  // ANSI text, as long as the record has it.
  std::string Name;
  plat::TByteArrayStream Descr;
  plat::TByteArrayStream Struct;
  plat::TByteArrayStream Cook;
  plat::TByteArrayStream Comment;
  // In version 1 a nonzero rating is read one higher.
  std::uint16_t Mark = 0;
  std::uint16_t wReserve1 = 0;
  std::uint16_t wReserve2 = 0;
  std::uint16_t wReserve3 = 0;
  // Of the last record: how many bodies held bytes and were left empty.
  int BodiesLeftEmpty = 0;

private:
  void ReadBody(TOldBookInput& Input, std::uint16_t aVersion, TBookPart Part, plat::TByteArrayStream& Body,
                TBodyConverter& Converter);
};

}  // namespace larderix
