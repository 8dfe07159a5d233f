#include "platform/richtext/RVFloatingLayout.h"

#include <QTextBlock>
#include <QTextDocument>
#include <QTextFrame>

#include "platform/richtext/RVTextFormats.h"

namespace plat {

TRVFloatingLayout::TRVFloatingLayout(QTextDocument& Document) : QObject(&Document), FDocument(Document) {
  // Emitted before the layout hears of the change, so that the range widened here is
  // the one laid out.
  connect(&Document, &QTextDocument::contentsChange, this,
          [this](int From, int, int) { ContentsChange(From); });
}

void TRVFloatingLayout::ContentsChange(int From) {
  bool floats = false;
  for (const QTextFormat& format : FDocument.allFormats()) {
    if (!format.isCharFormat() || format.objectIndex() < 0 ||
        ObjectPlacement(format.toCharFormat()) == QTextFrameFormat::InFlow)
      continue;
    auto* frame = qobject_cast<QTextFrame*>(FDocument.objectForFormat(format));
    if (!frame) continue;
    if (frame->parentFrame())
      floats = true;
    else
      frame->setLayoutData(nullptr);  // its character is gone: fresh data, which the layout skips until placed again
  }
  if (!floats) return;
  const int from = FDocument.findBlock(From).position();
  FDocument.markContentsDirty(from, FDocument.characterCount() - from);
}

}  // namespace plat
