#include "platform/richtext/RVFStyleMapper.h"

#include <vector>

namespace plat {
namespace {

class ERVFUnknownStyle {};

// Numbers of stored styles to numbers of the sheet; without a stored table a number
// stands for itself.
class TStyleMap {
public:
  template <class TList>
  void Take(const TList& Stored, TList& Sheet, TRVFStyleUse Use) {
    FMapped = true;
    FNumbers.clear();
    if (Use == TRVFStyleUse::Replace) {
      Sheet = Stored;
      for (int i = 0; i < Stored.Count(); ++i) FNumbers.push_back(i);
    } else {
      for (const auto& style : Stored) FNumbers.push_back(Sheet.FindOrAdd(style));
    }
  }

  int Map(int Number, int SheetCount, bool ConvUnknownToZero) const {
    if (FMapped) Number = Number >= 0 && Number < int(FNumbers.size()) ? FNumbers[Number] : -1;
    if (Number >= 0 && Number < SheetCount) return Number;
    if (ConvUnknownToZero && SheetCount > 0) return 0;
    throw ERVFUnknownStyle();
  }

private:
  bool FMapped = false;
  std::vector<int> FNumbers;
};

struct TDocumentMapper {
  const TRVStyle& Sheet;
  TStyleMap Text, Para, List;
  bool ConvUnknownToZero;

  void Document(TRVDocument& Doc) {
    for (TRVItem& item : Doc.Items) {
      item.ParaNo = Para.Map(item.ParaNo, Sheet.ParaStyles.Count(), ConvUnknownToZero);
      if (item.Kind == TRVItemKind::Text)
        item.StyleNo = Text.Map(item.StyleNo, Sheet.TextStyles.Count(), ConvUnknownToZero);
      if (item.Kind == TRVItemKind::ListMarker)
        item.Marker.ListNo = List.Map(item.Marker.ListNo, Sheet.ListStyles.Count(), ConvUnknownToZero);
      if (item.Kind == TRVItemKind::Table)
        for (int r = 0; r < item.Table->RowCount(); ++r)
          for (int c = 0; c < item.Table->ColCount(); ++c) Document(item.Table->Cell(r, c).Document);
    }
  }
};

}  // namespace

TRVFError MapRVFStyles(TRVFContent& Content, TRVStyle& Style, TRVFOptions Options,
                       TRVFReaderStyleMode ParaStylesReadMode, TRVFStyleUse Use) {
  TRVStyle sheet = Style;
  TDocumentMapper mapper{sheet, {}, {}, {}, (Options & rvfoConvUnknownStylesToZero) != 0};
  if (Content.HasTextStyles) mapper.Text.Take(Content.TextStyles, sheet.TextStyles, Use);
  if (Content.HasParaStyles && ParaStylesReadMode != TRVFReaderStyleMode::rvf_sIgnore) {
    mapper.Para.Take(Content.ParaStyles, sheet.ParaStyles, Use);
    mapper.List.Take(Content.ListStyles, sheet.ListStyles, Use);
  }
  try {
    mapper.Document(Content.Document);
  } catch (const ERVFUnknownStyle&) {
    return TRVFError::Damaged;
  }
  Style = std::move(sheet);
  return TRVFError::None;
}

}  // namespace plat
