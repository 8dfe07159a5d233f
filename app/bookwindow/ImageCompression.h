#pragma once
// Compression of recipe pictures: every picture and hyperlink picture stored as a
// bitmap (BMP) at a document's top level becomes a progressive JPEG of quality 85,
// drawn on white at its own size, keeping the item's name, link target, alignment and
// shown size. Pictures in table cells and pictures of every other format stay. A
// bitmap that cannot be decoded (damaged, or past the decoder's memory limit) is left
// as it is and counted.

#include <string>

namespace plat {
class TCustomRichView;
}

namespace qdb {
class TQDBDataSet;
}

namespace larderix {

inline constexpr int CompressedImageQuality = 85;

struct TImageCompression {
  int Converted = 0;  // pictures replaced by JPEG
  int Skipped = 0;    // bitmaps that could not be decoded

  TImageCompression& operator+=(const TImageCompression& Other);
};

// Compresses the pictures of Editor's document (an edit that its undo takes back when
// the editor is shown).
TImageCompression CompressEditorImages(plat::TCustomRichView& Editor);

// Loads the field of the current row (in edit state) into the hidden editor, compresses
// its pictures and writes the body back, always. A body that cannot be read raises its
// error ("Ошибка чтения файла.\rВозможно файл был поврежден." when the document stream
// is refused) and leaves the field unwritten.
TImageCompression CompressFieldImages(qdb::TQDBDataSet& Recipes, const std::string& FieldName,
                                      plat::TCustomRichView& HiddenEditor);

}  // namespace larderix
