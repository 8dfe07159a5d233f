// TBookForm: what the editors paste: the clipboard's HTML with its pictures asked of
// the window, a bitmap as a JPEG picture, anything else as the editor pastes it.

#include <QApplication>
#include <QClipboard>
#include <QMimeData>

#include "app/bookwindow/BookForm.h"
#include "app/bookwindow/BookFormHost.h"
#include "app/progress/InputGuard.h"

namespace larderix {
namespace {

// The hourglass while a paste fetches its pictures.
class TWaitCursor {
public:
  TWaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
  ~TWaitCursor() { QApplication::restoreOverrideCursor(); }
  TWaitCursor(const TWaitCursor&) = delete;
  TWaitCursor& operator=(const TWaitCursor&) = delete;
};

}  // namespace

void TBookForm::EditorPaste(plat::TCustomRichViewEdit& Editor, bool& DoDefault) {
  const QMimeData* clipboard = QApplication::clipboard()->mimeData();
  if (clipboard == nullptr) return;
  if (clipboard->hasFormat(QString::fromLatin1(plat::HTMLMimeType))) {
    {
      // Pictures are fetched while the paste waits: the other windows refuse input
      // meanwhile, so nothing closes this one under it.
      TInputGuard guard;
      TWaitCursor cursor;
      plat::PasteHTML(Editor, RvHtmlImporter);
    }
    isModified = true;
    DoDefault = false;
    return;
  }
  if (clipboard->hasImage()) {
    const QImage bitmap = qvariant_cast<QImage>(clipboard->imageData());
    auto picture = std::make_shared<const plat::TGraphic>(PastedBitmapPicture(bitmap));
    if (Editor.InsertPicture(u"", picture, plat::TRVVAlign::rvvaBaseline)) {
      isModified = true;
      DoDefault = false;
    }
  }
}

TPastedPictures TBookForm::NewPastedPictures() {
  return TPastedPictures([this](const std::string& Url) { return FHost.HttpGet(Url); },
                         [this](const std::string& Text) { FHost.SetStatusText(Text); });
}

std::shared_ptr<const plat::TGraphic> TBookForm::HtmlImporterImageRequired2(plat::TRvHtmlImporter& Sender,
                                                                            const std::u16string& Source,
                                                                            int Width, int Height) {
  return PastedPictures.Request(Sender.BasePath, Source, Width, Height);
}

}  // namespace larderix
