// TBookForm: what the editors paste: the clipboard's HTML with its pictures asked of
// the window, a bitmap as a JPEG picture, anything else as the editor pastes it. While
// the pictures of a paste are fetched, the progress window shows the address and its
// Stop, which ends the wait at once.

#include <QApplication>
#include <QClipboard>
#include <QMimeData>

#include "app/bookwindow/BookForm.h"
#include "app/bookwindow/BookFormHost.h"
#include "app/progress/InputGuard.h"
#include "app/progress/Visual.h"

namespace larderix {
namespace {

const char* const kPasteCaption = "Вставка";
const char* const kPasteText = "Скачиваются картинки...";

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
      TVisual visual(this);
      visual.Start(kPasteCaption, kPasteText, TVisual::kStopButton, 0);
      TPastedPictures::TPaste paste(
          PastedPictures, [&visual] { return visual.isStoped; },
          [&visual](const std::string& Text) { visual.SetText(Text); });
      plat::PasteHTML(Editor, RvHtmlImporter);
      visual.Stop();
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
  return TPastedPictures(
      [this](const std::string& Url, const plat::THttpWaitLimit& Limit) { return FHost.HttpGet(Url, Limit); },
      [this](const std::string& Text) { FHost.SetStatusText(Text); });
}

std::shared_ptr<const plat::TGraphic> TBookForm::HtmlImporterImageRequired2(plat::TRvHtmlImporter& Sender,
                                                                            const std::u16string& Source,
                                                                            int Width, int Height) {
  return PastedPictures.Request(Sender.BasePath, Source, Width, Height);
}

}  // namespace larderix
