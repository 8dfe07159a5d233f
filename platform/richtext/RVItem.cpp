/*
 * Gives document items their value behaviour: equality looks through pointers at content, and a
 * copied item gets a table of its own. The holder's members are defined here because copying,
 * comparing or destroying a table needs its complete type.
 */
#include "platform/richtext/RVItem.h"

#include "platform/richtext/RVDocument.h"

namespace plat {

bool TRVPictureData::operator==(const TRVPictureData& Other) const {
  // The same pointer, or two nulls, settles it without comparing content; one null against a
  // graphic is unequal.
  bool sameGraphic = Graphic == Other.Graphic || (Graphic && Other.Graphic && *Graphic == *Other.Graphic);
  return sameGraphic && Name == Other.Name && VAlign == Other.VAlign && ImageWidth == Other.ImageWidth &&
         ImageHeight == Other.ImageHeight && Spacing == Other.Spacing;
}

TRVTableHolder::TRVTableHolder(std::unique_ptr<TRVTable> Table) : FTable(std::move(Table)) {}

TRVTableHolder::TRVTableHolder(const TRVTableHolder& Other)
    : FTable(Other.FTable ? std::make_unique<TRVTable>(*Other.FTable) : nullptr) {}

TRVTableHolder& TRVTableHolder::operator=(const TRVTableHolder& Other) {
  // The new table is complete before the old one is released, so a copy that throws leaves this
  // holder unchanged.
  if (this != &Other) FTable = Other.FTable ? std::make_unique<TRVTable>(*Other.FTable) : nullptr;
  return *this;
}

TRVTableHolder::TRVTableHolder() = default;
TRVTableHolder::TRVTableHolder(TRVTableHolder&&) noexcept = default;
TRVTableHolder& TRVTableHolder::operator=(TRVTableHolder&&) noexcept = default;
TRVTableHolder::~TRVTableHolder() = default;

bool TRVTableHolder::operator==(const TRVTableHolder& Other) const {
  return FTable == Other.FTable || (FTable && Other.FTable && *FTable == *Other.FTable);
}

int TRVItem::GetStyle() const {
  switch (Kind) {
    case TRVItemKind::Text: return StyleNo;
    case TRVItemKind::Picture: return rvsPicture;
    case TRVItemKind::HotPicture: return rvsHotPicture;
    case TRVItemKind::Line: return rvsBreak;
    case TRVItemKind::ListMarker: return rvsListMarker;
    case TRVItemKind::Table: return rvsTable;
  }
  // Reached only with a Kind outside the enumeration.
  return rvsBreak;
}

// Kind is left at its default, Text.
TRVItem TRVItem::MakeText(int StyleNo, std::u16string Text, int ParaNo, bool NewParagraph) {
  TRVItem item;
  item.StyleNo = StyleNo;
  item.Text = std::move(Text);
  item.ParaNo = ParaNo;
  item.NewParagraph = NewParagraph;
  return item;
}

}  // namespace plat
