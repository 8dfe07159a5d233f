/*
 * Connects the item reader's converter interface to the body conversion functions, choosing the
 * element style for plain text by the part it belongs to. Both conversions use the same editor and
 * document, so they must run one after another.
 */
#include "app/bookstore/EditorBodyConverter.h"

#include "app/bookstore/BodyConversion.h"

namespace larderix {

const TItemStyle& TEditorBodyConverter::StyleOf(TBookPart Part) const {
  switch (Part) {
    case TBookPart::Descr: return FSettings.stDescr;
    case TBookPart::Struct: return FSettings.stStruct;
    case TBookPart::Cook: return FSettings.stCook;
    case TBookPart::Comment: break;
  }
  return FSettings.stComment;
}

void TEditorBodyConverter::TextToBody(TBookPart Part, const std::string& Text, plat::TByteArrayStream& Body) {
  const TItemStyle& style = StyleOf(Part);
  TextToRVFStream(Text, Body, FEditor, *style.Para, *style.Font, FDocument);
}

bool TEditorBodyConverter::RTFToBody(plat::TByteArrayStream& Body) { return RTFStreamToRVF(Body, FEditor, FDocument); }

}  // namespace larderix
