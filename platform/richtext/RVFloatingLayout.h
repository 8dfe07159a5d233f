#pragma once
// Keeps Qt's layout of floating pictures right while their document is edited.
//
// Qt places a float only when it lays out the float's paragraph: a paragraph that an
// edit only moves keeps its float where it was, and a float whose character was
// removed stays in the layout's list of floats (its frame lives on for undo), so the
// text would wrap round the old place of a moved picture or round a picture that is
// gone. After every edit of a document that holds floating pictures, the removed ones
// are dropped from the layout and the text from the edited paragraph on is laid out
// again.

#include <QObject>

class QTextDocument;

namespace plat {

class TRVFloatingLayout : public QObject {
  Q_OBJECT

public:
  // Watches Document, and is owned by it.
  explicit TRVFloatingLayout(QTextDocument& Document);

private:
  void ContentsChange(int From);

  QTextDocument& FDocument;
};

}  // namespace plat
