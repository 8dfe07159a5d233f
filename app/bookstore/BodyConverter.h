#pragma once
// TBodyConverter: what the item reader asks of whoever turns the bodies it reads into
// document streams. The book window's converter works in its hidden editor
// (TEditorBodyConverter); tests of the reader put in one that only counts.

#include <string>

#include "platform/richtext/ByteArrayStream.h"

namespace larderix {

// The four rich-text parts of an item, in the order of its record.
enum class TBookPart { Descr, Struct, Cook, Comment };

class TBodyConverter {
public:
  virtual ~TBodyConverter() = default;

  // A version-1 body: Text (ANSI, at least one byte) of Part into Body.
  virtual void TextToBody(TBookPart Part, const std::string& Text, plat::TByteArrayStream& Body) = 0;
  // A version-2 body: Body holds RTF, to be replaced by the document; false, with
  // Body empty, when the RTF cannot be read.
  virtual bool RTFToBody(plat::TByteArrayStream& Body) = 0;
};

}  // namespace larderix
