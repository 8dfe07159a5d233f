/*
 * Reads one item record front to back, in the order its fields are stored. The overload taking an
 * editor only wraps it in a converter and calls the other, which resets what the previous record
 * left and then fills the fields. The bodies go through ReadBody, which picks the conversion by
 * version.
 */
#include "app/bookstore/BookItem.h"

#include "app/bookstore/EditorBodyConverter.h"
#include "app/bookstore/OldBookInput.h"
#include "app/settings/Config.h"

namespace larderix {

void TBookItem::LoadFromStream(plat::TStream& Stream, std::uint16_t aVersion, plat::TCustomRichViewEdit& rve) {
  if (!Config) throw plat::Exception("The settings are not loaded: old book bodies have no element styles");
  TEditorBodyConverter converter(rve, *Config);
  LoadFromStream(Stream, aVersion, converter);
}

void TBookItem::LoadFromStream(plat::TStream& Stream, std::uint16_t aVersion, TBodyConverter& Converter) {
  // ReadBody leaves Body untouched when the length is zero, so the last record's bytes would
  // otherwise show up in this one.
  for (plat::TByteArrayStream* body : {&Descr, &Struct, &Cook, &Comment}) {
    body->SetSize(0);
    body->SetPosition(0);
  }
  BodiesLeftEmpty = 0;
  TOldBookInput input(Stream);
  ItemType = static_cast<TBookItemTypes>(input.ReadUInt8());
  ID = input.ReadInt32();
  ParentID = input.ReadInt32();
  Name = input.ReadBytes(input.ReadLength());
  ReadBody(input, aVersion, TBookPart::Descr, Descr, Converter);
  ReadBody(input, aVersion, TBookPart::Struct, Struct, Converter);
  ReadBody(input, aVersion, TBookPart::Cook, Cook, Converter);
  ReadBody(input, aVersion, TBookPart::Comment, Comment, Converter);
  Mark = input.ReadUInt16();
  wReserve1 = input.ReadUInt16();
  wReserve2 = input.ReadUInt16();
  wReserve3 = input.ReadUInt16();
  // A version-1 rating of 4 becomes 5, while 0 stays 0.
  if (aVersion == 1 && Mark != 0) ++Mark;
}

void TBookItem::ReadBody(TOldBookInput& Input, std::uint16_t aVersion, TBookPart Part, plat::TByteArrayStream& Body,
                         TBodyConverter& Converter) {
  const std::int32_t length = Input.ReadLength();
  // Returning before the version is looked at keeps a body without bytes out of BodiesLeftEmpty.
  if (length == 0) return;
  switch (aVersion) {
    case 1:
      Converter.TextToBody(Part, Input.ReadBytes(length), Body);
      return;
    case 2:
      // Made at its exact size: a stream grown by writing may take twice the bytes.
      Body = plat::TByteArrayStream(QByteArray::fromStdString(Input.ReadBytes(length)));
      if (!Converter.RTFToBody(Body)) ++BodiesLeftEmpty;
      return;
    default:
      // The bytes are passed over so that the next field is read from its own place.
      Input.Skip(length);
      ++BodiesLeftEmpty;
  }
}

}  // namespace larderix
