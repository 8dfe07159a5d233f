/*
 * Replaces a document's bitmap pictures by JPEGs and tallies the outcome. The editor routine walks
 * the items and rewrites them in place. The field routine runs that walk between loading a body
 * into the hidden editor and saving it back, and the tallies of several bodies can be summed.
 */
#include "app/bookwindow/ImageCompression.h"

#include <memory>

#include "app/bookstore/BodyFields.h"
#include "app/bookstore/OldBookMessages.h"
#include "platform/richtext/RichView.h"

namespace larderix {
namespace {

bool IsPictureItem(int Style) { return Style == plat::rvsPicture || Style == plat::rvsHotPicture; }

}  // namespace

TImageCompression& TImageCompression::operator+=(const TImageCompression& Other) {
  Converted += Other.Converted;
  Skipped += Other.Skipped;
  return *this;
}

TImageCompression CompressEditorImages(plat::TCustomRichView& Editor) {
  TImageCompression result;
  for (int item = 0; item < Editor.ItemCount(); ++item) {
    if (!IsPictureItem(Editor.GetItemStyle(item))) continue;
    plat::TRVPictureInfo picture = Editor.GetPictureInfo(item);
    // A picture converted earlier is no longer a bitmap, so a second run passes it by uncounted.
    if (!picture.Graphic || picture.Graphic->Format() != plat::TGraphicFormat::gfBitmap) continue;
    if (picture.Graphic->Image().isNull()) {  // drawing it would give only a placeholder
      ++result.Skipped;
      continue;
    }
    try {
      picture.Graphic = std::make_shared<const plat::TGraphic>(picture.Graphic->MakeJpeg(CompressedImageQuality, true));
    } catch (const plat::EInvalidGraphic&) {
      ++result.Skipped;
      continue;
    }
    // Only Graphic was swapped in this copy, so the item's other properties go back unchanged.
    Editor.SetPictureInfo(item, picture);
    ++result.Converted;
  }
  return result;
}

TImageCompression CompressFieldImages(qdb::TQDBDataSet& Recipes, const std::string& FieldName,
                                      plat::TCustomRichView& HiddenEditor) {
  // Raised before the save, so that what the editor holds after a refused load never replaces the
  // stored body.
  if (!LoadFieldToEditor(Recipes, FieldName, HiddenEditor)) throw plat::EReadError(OldBookReadErrorText);
  const TImageCompression result = CompressEditorImages(HiddenEditor);
  SaveEditorToField(HiddenEditor, Recipes, FieldName);
  return result;
}

}  // namespace larderix
