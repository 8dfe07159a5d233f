#pragma once
// TEditorBodyConverter: bodies converted in a book window's hidden editor, version-1
// texts in the element style of their part from the settings (stDescr, stStruct,
// stCook, stComment).

#include "app/bookstore/BodyConverter.h"
#include "app/settings/Config.h"
#include "platform/richtext/RichViewEdit.h"

namespace larderix {

class TEditorBodyConverter : public TBodyConverter {
public:
  TEditorBodyConverter(plat::TCustomRichViewEdit& Editor, const TConfig& Settings)
      : FEditor(Editor), FSettings(Settings) {}

  void TextToBody(TBookPart Part, const std::string& Text, plat::TByteArrayStream& Body) override;
  bool RTFToBody(plat::TByteArrayStream& Body) override;

private:
  const TItemStyle& StyleOf(TBookPart Part) const;

  plat::TCustomRichViewEdit& FEditor;
  const TConfig& FSettings;
  // Where each body is made, its memory kept from one body to the next.
  plat::TRVDocument FDocument;
};

}  // namespace larderix
