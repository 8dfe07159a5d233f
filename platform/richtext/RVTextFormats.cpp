/*
 * Translates styles and items into Qt formats and back, and measures and paints the objects that
 * stand in the text as single characters. ObjectFormat packs an item into the properties of one
 * such character, ObjectItem rebuilds the item from them, and TRVObjectPainter reads them again at
 * layout and painting, so keys and value types must agree in all three. An item's own numbers are
 * stored as they are; clamping applies to what is laid out or drawn.
 */
#include "platform/richtext/RVTextFormats.h"

#include <QAbstractTextDocumentLayout>
#include <QPainter>
#include <QTextDocument>

#include "platform/richtext/RVDocument.h"

namespace plat {
namespace {

QString ToQString(const std::u16string& Text) { return QString::fromStdU16String(Text); }

Qt::Alignment QtAlignment(TRVAlignment Alignment) {
  switch (Alignment) {
    case TRVAlignment::rvaRight: return Qt::AlignRight;
    case TRVAlignment::rvaCenter: return Qt::AlignHCenter;
    case TRVAlignment::rvaJustify: return Qt::AlignJustify;
    default: return Qt::AlignLeft;
  }
}

// Left and right alignment end in the default: ObjectPlacement makes such pictures float instead.
QTextCharFormat::VerticalAlignment QtVAlign(TRVVAlign VAlign) {
  switch (VAlign) {
    case TRVVAlign::rvvaAbsTop: return QTextCharFormat::AlignTop;
    case TRVVAlign::rvvaAbsMiddle: return QTextCharFormat::AlignMiddle;
    default: return QTextCharFormat::AlignBaseline;
  }
}

}  // namespace

// Negative lengths are kept, as a hanging first line needs them: -20 stays -20, while 50000
// becomes 10000.
int ShownLength(int Pixels) { return std::clamp(Pixels, -10000, 10000); }
int ShownPictureLength(int Pixels) { return std::clamp(Pixels, 0, PictureHeightBudget); }
// The lower bound of 1 keeps a spacing of 0 or less from giving lines without height.
int ShownLineSpacing(int Percent) { return std::clamp(Percent, 1, 1000); }

std::u16string PropertyText(const QTextFormat& Format, int Property) {
  return Format.stringProperty(Property).toStdU16String();
}

QTextCharFormat TextRunFormat(const TRVStyle& Style, int StyleNo, const std::u16string& Tag) {
  // StyleNo must be a number in the sheet; the list's at() throws for any other.
  const TFontInfo& font = Style.TextStyles[StyleNo];
  QTextCharFormat format;
  format.setFont(font.ToQFont(), QTextCharFormat::FontPropertiesAll);
  format.setForeground(ToQColor(font.Color));
  if (font.BackColor != clNone) format.setBackground(ToQColor(font.BackColor));
  if (font.SubSuperScriptType == TRVSubSuperScriptType::rvsssSubscript)
    format.setVerticalAlignment(QTextCharFormat::AlignSubScript);
  if (font.SubSuperScriptType == TRVSubSuperScriptType::rvsssSuperScript)
    format.setVerticalAlignment(QTextCharFormat::AlignSuperScript);
  // A jump style without a tag has nowhere to lead and gets no anchor. The tag is stored below in
  // either case, so text of a plain style keeps its tag when read back.
  if (font.Jump && !Tag.empty()) {
    format.setAnchor(true);
    format.setAnchorHref(ToQString(Tag));
  }
  format.setProperty(rvpStyleNo, StyleNo);
  format.setProperty(rvpTag, ToQString(Tag));
  return format;
}

QTextBlockFormat ParagraphFormat(const TRVStyle& Style, int ParaNo, bool PageBreakBefore) {
  const TParaInfo& para = Style.ParaStyles[ParaNo];
  QTextBlockFormat format;
  format.setAlignment(QtAlignment(para.Alignment));
  format.setLeftMargin(ShownLength(para.LeftIndent));
  format.setRightMargin(ShownLength(para.RightIndent));
  format.setTextIndent(ShownLength(para.FirstIndent));
  format.setTopMargin(ShownLength(para.SpaceBefore));
  format.setBottomMargin(ShownLength(para.SpaceAfter));
  format.setLineHeight(ShownLineSpacing(para.LineSpacing), QTextBlockFormat::ProportionalHeight);
  format.setPageBreakPolicy(PageBreakBefore ? QTextFormat::PageBreak_AlwaysBefore : QTextFormat::PageBreak_Auto);
  // Set even for number 0: the reader tells a paragraph from a block that is only structure by the
  // presence of this property, not by its value.
  format.setProperty(rvpParaNo, ParaNo);
  format.setProperty(rvpPageBreak, PageBreakBefore);
  return format;
}

// The format carries all that ObjectItem needs to rebuild the item. MarkerText is used by list
// markers only, HeightLimit by pictures only.
QTextCharFormat ObjectFormat(const TRVItem& Item, const QString& MarkerText, int HeightLimit) {
  QTextCharFormat format;
  format.setObjectType(RVObjectType);
  format.setProperty(rvpItemKind, int(Item.Kind));
  format.setProperty(rvpTag, ToQString(Item.Tag));
  switch (Item.Kind) {
    case TRVItemKind::Picture:
    case TRVItemKind::HotPicture: {
      const TRVPictureData& p = Item.Picture;
      format.setProperty(rvpPictureName, ToQString(p.Name));
      // Stores the shared pointer, not a copy of the picture. ObjectItem must ask for exactly the
      // same pointer type, or it gets null.
      format.setProperty(rvpGraphic, QVariant::fromValue(p.Graphic));
      format.setProperty(rvpVAlign, int(p.VAlign));
      format.setProperty(rvpImageWidth, p.ImageWidth);
      format.setProperty(rvpImageHeight, p.ImageHeight);
      format.setProperty(rvpSpacing, p.Spacing);
      // Layout takes the height from here, not from the item, so the builder can subtract just
      // what was granted: a shown height of 450 with 300 left is stored as 300.
      if (p.Graphic) format.setProperty(rvpLayoutHeight, std::min(ShownPictureLength(p.ShownHeight()), HeightLimit));
      format.setVerticalAlignment(QtVAlign(p.VAlign));
      if (Item.Kind == TRVItemKind::HotPicture && !Item.Tag.empty()) {
        format.setAnchor(true);
        format.setAnchorHref(ToQString(Item.Tag));
      }
      break;
    }
    case TRVItemKind::Line:
      format.setProperty(rvpLineColor, Item.Line.Color);
      format.setProperty(rvpLineWidth, Item.Line.Width);
      break;
    case TRVItemKind::ListMarker:
      format.setProperty(rvpListNo, Item.Marker.ListNo);
      format.setProperty(rvpLevel, Item.Marker.Level);
      format.setProperty(rvpMarkerText, MarkerText);
      break;
    case TRVItemKind::Table:
      // The format gets its own copy of the table, so later changes to the item's table do not
      // reach it. Item.Table must be set, as it is dereferenced here.
      format.setProperty(rvpTableItem, QVariant::fromValue(std::shared_ptr<const TRVTable>(
                                           std::make_shared<TRVTable>(*Item.Table))));
      break;
    default: break;
  }
  return format;
}

// Reads the properties of every kind without looking at which it is. Missing ones come back as 0,
// empty or null, so the fields of other kinds are overwritten with those rather than left at their
// defaults.
TRVItem ObjectItem(const QTextCharFormat& Format) {
  TRVItem item;
  item.Kind = static_cast<TRVItemKind>(Format.intProperty(rvpItemKind));
  item.Tag = PropertyText(Format, rvpTag);
  item.Picture.Name = PropertyText(Format, rvpPictureName);
  item.Picture.Graphic = Format.property(rvpGraphic).value<std::shared_ptr<const TGraphic>>();
  item.Picture.VAlign = static_cast<TRVVAlign>(Format.intProperty(rvpVAlign));
  item.Picture.ImageWidth = Format.intProperty(rvpImageWidth);
  item.Picture.ImageHeight = Format.intProperty(rvpImageHeight);
  item.Picture.Spacing = Format.intProperty(rvpSpacing);
  item.Line.Color = Format.intProperty(rvpLineColor);
  item.Line.Width = Format.intProperty(rvpLineWidth);
  item.Marker.ListNo = Format.intProperty(rvpListNo);
  item.Marker.Level = Format.intProperty(rvpLevel);
  // Copied once more, because the table in the format is const and shared while the item owns its
  // own.
  if (auto table = Format.property(rvpTableItem).value<std::shared_ptr<const TRVTable>>())
    item.Table = TRVTableHolder(std::make_unique<TRVTable>(*table));
  return item;
}

QTextFrameFormat::Position ObjectPlacement(const QTextCharFormat& Format) {
  auto kind = static_cast<TRVItemKind>(Format.intProperty(rvpItemKind));
  // The object type is checked as well, since a format without an item kind would read as kind 0.
  // Everything but a picture stays in the line.
  if (Format.objectType() != RVObjectType || (kind != TRVItemKind::Picture && kind != TRVItemKind::HotPicture))
    return QTextFrameFormat::InFlow;
  switch (static_cast<TRVVAlign>(Format.intProperty(rvpVAlign))) {
    case TRVVAlign::rvvaLeft: return QTextFrameFormat::FloatLeft;
    case TRVVAlign::rvvaRight: return QTextFrameFormat::FloatRight;
    default: return QTextFrameFormat::InFlow;
  }
}

void InsertObject(QTextCursor& Cursor, const QTextCharFormat& Format) {
  QTextFrameFormat::Position placement = ObjectPlacement(Format);
  // insertText has no way to place a character beside the text, so floating pictures go through
  // insertImage.
  if (placement == QTextFrameFormat::InFlow)
    Cursor.insertText(QString(QChar::ObjectReplacementCharacter), Format);
  else
    Cursor.insertImage(Format.toImageFormat(), placement);  // keeps the object type and every property
}

// Gives the room an object takes in the line. drawObject later gets a rectangle for it and must
// make the same allowances.
QSizeF TRVObjectPainter::intrinsicSize(QTextDocument* Doc, int, const QTextFormat& Format) {
  auto kind = static_cast<TRVItemKind>(Format.intProperty(rvpItemKind));
  if (kind == TRVItemKind::Line) {
    // Without a text width set, 400 stands in. For a text width of 600 and a margin of 4, width is
    // 592 and the line comes out 588 wide; a line width of 2 makes it 10 high.
    qreal width = Doc->textWidth() > 0 ? Doc->textWidth() - 2 * Doc->documentMargin() : 400;
    return QSizeF(std::max<qreal>(width - 4, 1), std::clamp(Format.intProperty(rvpLineWidth), 0, 1000) + 8);
  }
  if (kind == TRVItemKind::Table) return QSizeF(48, 24);
  if (kind == TRVItemKind::ListMarker) {
    QFontMetricsF metrics(Doc->defaultFont());
    // Two average characters of room are left after the marker, before the text that follows it.
    return QSizeF(metrics.horizontalAdvance(Format.stringProperty(rvpMarkerText)) + metrics.averageCharWidth() * 2,
                  metrics.height());
  }
  TRVItem item = ObjectItem(Format.toCharFormat());
  if (!item.Picture.Graphic) return QSizeF(0, 0);
  qreal spacing = std::clamp(item.Picture.Spacing, 0, 1000);
  // Spacing goes on both sides: a picture shown 200 wide with a spacing of 5 takes 210.
  return QSizeF(ShownPictureLength(item.Picture.ShownWidth()) + 2 * spacing,
                Format.intProperty(rvpLayoutHeight) + 2 * spacing);
}

void TRVObjectPainter::drawObject(QPainter* Painter, const QRectF& Rect, QTextDocument* Doc, int,
                                  const QTextFormat& Format) {
  auto kind = static_cast<TRVItemKind>(Format.intProperty(rvpItemKind));
  if (kind == TRVItemKind::Line) {
    TColor color = Format.intProperty(rvpLineColor);
    // The painter's present pen gives the colour for clNone, so it has to be read before setPen
    // replaces it.
    QPen pen(color == clNone ? Painter->pen().color() : ToQColor(color), std::clamp(Format.intProperty(rvpLineWidth), 0, 1000));
    Painter->save();
    Painter->setPen(pen);
    Painter->drawLine(QPointF(Rect.left(), Rect.center().y()), QPointF(Rect.right(), Rect.center().y()));
    Painter->restore();
    return;
  }
  // Only a placeholder is drawn; the table itself stays in the format and comes back through
  // ObjectItem.
  if (kind == TRVItemKind::Table) {
    Painter->save();
    Painter->setPen(QPen(Qt::gray, 0, Qt::DashLine));
    // Drawn one unit short so that the right and bottom edges fall inside the rectangle.
    Painter->drawRect(Rect.adjusted(0, 0, -1, -1));
    Painter->drawText(Rect, Qt::AlignCenter, QStringLiteral("…"));
    Painter->restore();
    return;
  }
  if (kind == TRVItemKind::ListMarker) {
    Painter->save();
    // The same font that intrinsicSize measured with; another could make the marker wider than its
    // room.
    Painter->setFont(Doc->defaultFont());
    Painter->drawText(Rect, Qt::AlignLeft | Qt::AlignVCenter, Format.stringProperty(rvpMarkerText));
    Painter->restore();
    return;
  }
  TRVItem item = ObjectItem(Format.toCharFormat());
  if (!item.Picture.Graphic) return;
  // Clamped just as in intrinsicSize, so that taking it off leaves the picture the size it was
  // measured at.
  qreal spacing = std::clamp(item.Picture.Spacing, 0, 1000);
  item.Picture.Graphic->Draw(*Painter, Rect.adjusted(spacing, spacing, -spacing, -spacing));
}

}  // namespace plat
