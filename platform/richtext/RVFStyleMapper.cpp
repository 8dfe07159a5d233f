#include "platform/richtext/RVFStyleMapper.h"

#include <numeric>
#include <optional>
#include <vector>

namespace plat {
namespace {

class ERVFUnknownStyle {};

// Numbers of stored styles to numbers of the sheet; without a stored table a number
// stands for itself.
class TStyleMap {
public:
  // A load keeps the stored numbers: the stored table becomes the sheet's.
  void TakeWhole(int StoredCount) {
    FMapped = true;
    FNumbers.resize(std::size_t(StoredCount));
    std::iota(FNumbers.begin(), FNumbers.end(), 0);
  }
  // A merge finds each stored style in the sheet, or adds it.
  template <class TList>
  void Merge(const TList& Stored, TList& Sheet) {
    FMapped = true;
    FNumbers.clear();
    for (const auto& style : Stored) FNumbers.push_back(Sheet.FindOrAdd(style));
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

// The numbers of a document turned into numbers of a sheet whose tables hold TextCount,
// ParaCount and ListCount styles.
struct TDocumentMapper {
  int TextCount = 0, ParaCount = 0, ListCount = 0;
  TStyleMap Text, Para, List;
  bool ConvUnknownToZero = false;

  void Document(TRVDocument& Doc) {
    for (TRVItem& item : Doc.Items) {
      item.ParaNo = Para.Map(item.ParaNo, ParaCount, ConvUnknownToZero);
      if (item.Kind == TRVItemKind::Text) item.StyleNo = Text.Map(item.StyleNo, TextCount, ConvUnknownToZero);
      if (item.Kind == TRVItemKind::ListMarker)
        item.Marker.ListNo = List.Map(item.Marker.ListNo, ListCount, ConvUnknownToZero);
      if (item.Kind == TRVItemKind::Table)
        for (int r = 0; r < item.Table->RowCount(); ++r)
          for (int c = 0; c < item.Table->ColCount(); ++c) Document(item.Table->Cell(r, c).Document);
    }
  }
};

}  // namespace

// A merge adds to a copy of the sheet. A load, which every body read makes, copies no
// table: the document is mapped against the stored tables, which move into the sheet
// once it maps. Either way a refused stream leaves Style as it was.
TRVFError MapRVFStyles(TRVFContent& Content, TRVStyle& Style, TRVFOptions Options,
                       TRVFReaderStyleMode ParaStylesReadMode, TRVFStyleUse Use) {
  const bool takeText = Content.HasTextStyles;
  const bool takePara = Content.HasParaStyles && ParaStylesReadMode != TRVFReaderStyleMode::rvf_sIgnore;
  const bool load = Use == TRVFStyleUse::Replace;
  std::optional<TRVStyle> merged;
  if (!load) merged.emplace(Style);
  const TRVStyle& sheet = merged ? *merged : Style;
  TDocumentMapper mapper;
  mapper.ConvUnknownToZero = (Options & rvfoConvUnknownStylesToZero) != 0;
  if (takeText && load) mapper.Text.TakeWhole(Content.TextStyles.Count());
  if (takeText && !load) mapper.Text.Merge(Content.TextStyles, merged->TextStyles);
  if (takePara && load) {
    mapper.Para.TakeWhole(Content.ParaStyles.Count());
    mapper.List.TakeWhole(Content.ListStyles.Count());
  }
  if (takePara && !load) {
    mapper.Para.Merge(Content.ParaStyles, merged->ParaStyles);
    mapper.List.Merge(Content.ListStyles, merged->ListStyles);
  }
  const bool textFromStream = takeText && load, paraFromStream = takePara && load;
  mapper.TextCount = textFromStream ? Content.TextStyles.Count() : sheet.TextStyles.Count();
  mapper.ParaCount = paraFromStream ? Content.ParaStyles.Count() : sheet.ParaStyles.Count();
  mapper.ListCount = paraFromStream ? Content.ListStyles.Count() : sheet.ListStyles.Count();
  try {
    mapper.Document(Content.Document);
  } catch (const ERVFUnknownStyle&) {
    return TRVFError::Damaged;
  }
  if (merged) Style = std::move(*merged);
  if (textFromStream) Style.TextStyles = std::move(Content.TextStyles);
  if (paraFromStream) {
    Style.ParaStyles = std::move(Content.ParaStyles);
    Style.ListStyles = std::move(Content.ListStyles);
  }
  return TRVFError::None;
}

}  // namespace plat
