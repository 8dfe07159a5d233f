#pragma once
// How a shown document lives in a QTextDocument. Every text run carries its
// text-style number and tag, every block its paragraph-style number and page-break
// flag, and every picture, line and list marker (an object character) its whole item,
// as user properties of Qt's formats; so the document's items, with their numbers, can
// be read back after any edit. The look comes from the style sheet.

#include <memory>

#include <QTextBlockFormat>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextFrameFormat>
#include <QTextObjectInterface>
#include <QTextTableCellFormat>
#include <QTextTableFormat>

#include "platform/richtext/RVItem.h"
#include "platform/richtext/RVStyle.h"

Q_DECLARE_METATYPE(std::shared_ptr<const plat::TGraphic>)
Q_DECLARE_METATYPE(std::shared_ptr<const plat::TRVTable>)

namespace plat {

enum TRVTextProperty : int {
  rvpStyleNo = QTextFormat::UserProperty + 1,  // text run, and an empty block's char format
  rvpTag,
  rvpParaNo,  // block, table
  rvpPageBreak,
  rvpItemKind,  // object character
  rvpPictureName,
  rvpGraphic,
  rvpVAlign,
  rvpImageWidth,
  rvpImageHeight,
  rvpSpacing,
  rvpLayoutHeight,  // the height the layout gives a picture, within the document's budget
  rvpLineColor,
  rvpLineWidth,
  rvpListNo,
  rvpLevel,
  rvpMarkerText,
  rvpTableBestWidth,  // table: its values as stored, whatever is shown
  rvpTableBorder,
  rvpTablePadding,
  rvpTableSpacing,
  rvpTableItem,       // a table nested too deep to show, kept whole in an object character
  rvpCellVAlign,      // table cell
  rvpCellBorders,
};

// Lengths as shown: a sheet or document may hold any number, but Qt's layout is given
// values within these bounds (pixels; line spacing in percent).
int ShownLength(int Pixels);        // indents, spaces, borders, paddings: within +-10000
// A picture's shown size in the layout: 0..4000000, scaled by the painter. Qt's layout
// stops making progress on a document taller than 2^23 pixels, so the pictures of one
// built document share PictureHeightBudget pixels of height.
int ShownPictureLength(int Pixels);
constexpr int PictureHeightBudget = 4000000;
int ShownLineSpacing(int Percent);   // 1..1000

// Tables nested deeper than this are shown as a box: Qt lays nested tables out in time
// that grows exponentially with the depth.
constexpr int ShownTableDepth = 4;

// Object types of the characters that stand for pictures, lines and list markers.
constexpr int RVObjectType = QTextFormat::UserObject + 1;

QTextCharFormat TextRunFormat(const TRVStyle& Style, int StyleNo, const std::u16string& Tag);
QTextBlockFormat ParagraphFormat(const TRVStyle& Style, int ParaNo, bool PageBreakBefore);
// The object character's format for a picture, line, list marker or a table shown as a
// box; MarkerText is the bullet or number shown for a marker.
QTextCharFormat ObjectFormat(const TRVItem& Item, const QString& MarkerText,
                             int HeightLimit = PictureHeightBudget);
// The item an object character stands for; ParaNo and paragraph place left to the caller.
TRVItem ObjectItem(const QTextCharFormat& Format);

// Where the layout puts an object character of Format: in its line, or, for a picture
// whose flow is left or right, floating on that side with the text wrapping round it.
QTextFrameFormat::Position ObjectPlacement(const QTextCharFormat& Format);
// Inserts an object character of Format at Cursor. Qt floats an object only when its
// character refers to a floating frame of its own, so a floating picture's character
// gets one; an object in its line refers to none.
void InsertObject(QTextCursor& Cursor, const QTextCharFormat& Format);

std::u16string PropertyText(const QTextFormat& Format, int Property);

// Sizes and draws the object characters.
class TRVObjectPainter : public QObject, public QTextObjectInterface {
  Q_OBJECT
  Q_INTERFACES(QTextObjectInterface)

public:
  explicit TRVObjectPainter(QObject* Parent) : QObject(Parent) {}
  QSizeF intrinsicSize(QTextDocument* Doc, int PosInDocument, const QTextFormat& Format) override;
  void drawObject(QPainter* Painter, const QRectF& Rect, QTextDocument* Doc, int PosInDocument,
                  const QTextFormat& Format) override;
};

}  // namespace plat
