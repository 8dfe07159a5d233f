// TBookForm: the style template of a row. Each part of the row is loaded into the
// hidden editor, its texts put into the element style of its part (links keep their
// target and take the link style derived from it), its paragraphs into the part's
// paragraph style, and written back. The styles found or added go into the window's
// sheet, which the caller stores.

#include <stdexcept>

#include "app/bookstore/BodyFields.h"
#include "app/bookstore/BookStyles.h"
#include "app/bookstore/OldBookMessages.h"
#include "app/bookwindow/BookForm.h"
#include "app/settings/Config.h"

namespace larderix {
namespace {

// A part failed while its field was being written: the field may be cut.
class ETemplateWriteError : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

struct TTemplatePart {
  const char* Field;
  TItemStyle TConfig::*Style;
};

constexpr TTemplatePart kTemplateParts[] = {{"Descr", &TConfig::stDescr},
                                            {"Struct", &TConfig::stStruct},
                                            {"Cook", &TConfig::stCook},
                                            {"Comment", &TConfig::stComment}};

}  // namespace

std::string TBookForm::ApplyTemplateCurRec() {
  TblRecipes.Edit();
  std::string fault;
  bool written = true;
  for (const TTemplatePart& part : kTemplateParts) {
    const TItemStyle& style = *Config.*part.Style;
    try {
      ApplyTemplateToField(part.Field, *style.Font, *style.Para);
    } catch (const ETemplateWriteError& Error) {
      fault = Error.what();
      written = false;
      break;
    } catch (const std::exception& Error) {
      fault = Error.what();
      break;
    }
  }
  try {
    if (written)
      TblRecipes.Post();
    else
      TblRecipes.Cancel();
  } catch (...) {
    TblRecipes.Cancel();
    throw;
  }
  isModified = false;
  return fault;
}

void TBookForm::ApplyTemplateToField(const std::string& Field, const plat::TFontInfo& Font,
                                     const plat::TParaInfo& Para) {
  const int text = FindOrAddTextStyle(rvStyle, Font);
  const int link = FindOrAddTextStyle(rvStyle, LinkStyleOf(Font));
  // A body that does not read would leave the previous body in the hidden editor.
  if (!LoadFieldToEditor(TblRecipes, Field, *tmpRV)) throw plat::EReadError(OldBookReadErrorText);
  tmpRV->SelectAll();
  RestyleRVData(tmpRV->RVData(), text, link);
  tmpRV->ApplyParaStyle(FindOrAddParaStyle(rvStyle, Para));
  try {
    SaveEditorToField(*tmpRV, TblRecipes, Field);
  } catch (const std::exception& Error) {
    throw ETemplateWriteError(Error.what());
  }
}

void TBookForm::RestyleRVData(plat::TCustomRVData Data, int TextStyle, int LinkStyle) {
  for (int item = Data.ItemCount() - 1; item >= 0; --item) {
    const int style = Data.GetItemStyle(item);
    if (style == plat::rvsTable) {
      for (int row = 0; row < Data.GetTableRowCount(item); ++row)
        for (int col = 0; col < Data.GetTableColCount(item); ++col)
          if (const std::optional<plat::TCustomRVData> cell = Data.GetCellRVData(item, row, col))
            RestyleRVData(*cell, TextStyle, LinkStyle);
    } else if (style >= 0) {
      const bool link = style < rvStyle.TextStyles.Count() && rvStyle.TextStyles[style].Jump &&
                        !Data.GetItemTag(item).empty();
      Data.SetItemStyle(item, link ? LinkStyle : TextStyle);
    }
  }
}

void TBookForm::SaveTablePosition() { SavedPos = TblRecipes.GetBookmark(); }

void TBookForm::RestoreTablePosition() {
  if (SavedPos.empty()) return;
  const plat::TBookmark saved = std::move(SavedPos);
  SavedPos.clear();
  if (TblRecipes.BookmarkValid(saved)) TblRecipes.GotoBookmark(saved);
}

}  // namespace larderix
