#include "app/bookwindow/BookTreeView.h"

#include <unistd.h>

#include <QDrag>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>

#include "app/bookwindow/TreeNode.h"

namespace larderix {

const char* const TBookTreeView::kMimeType = "application/x-larderix-book-node";

namespace {

// The data: "<process id> <window alias> <node ID>".
QByteArray EncodeNode(const std::string& WindowAlias, std::int32_t ID) {
  return QByteArray::number(qint64(getpid())) + ' ' + QByteArray::fromStdString(WindowAlias) + ' ' +
         QByteArray::number(ID);
}

}  // namespace

TBookTreeView::TBookTreeView(const std::string& WindowAlias, QWidget* Parent)
    : QTreeWidget(Parent), FWindowAlias(WindowAlias) {
  setDragEnabled(true);
  setAcceptDrops(true);
  setDragDropMode(QAbstractItemView::DragDrop);
  setDropIndicatorShown(false);
}

QMimeData* TBookTreeView::DragData(QTreeWidgetItem* Node) const {
  const TNodeData* data = NodeDataOf(Node);
  if (data == nullptr) return nullptr;
  auto* mime = new QMimeData;
  mime->setData(QString::fromLatin1(kMimeType), EncodeNode(FWindowAlias, data->ID));
  return mime;
}

std::optional<TDraggedNode> TBookTreeView::DraggedNode(const QMimeData* Data) {
  if (Data == nullptr || !Data->hasFormat(QString::fromLatin1(kMimeType))) return std::nullopt;
  const QList<QByteArray> parts = Data->data(QString::fromLatin1(kMimeType)).split(' ');
  bool pidRead = false;
  bool idRead = false;
  if (parts.size() != 3 || parts[0].toLongLong(&pidRead) != qint64(getpid()) || !pidRead) return std::nullopt;
  const std::int32_t id = parts[2].toInt(&idRead);
  if (!idRead) return std::nullopt;
  return TDraggedNode{parts[1].toStdString(), id};
}

QStringList TBookTreeView::mimeTypes() const { return {QString::fromLatin1(kMimeType)}; }

QMimeData* TBookTreeView::mimeData(const QList<QTreeWidgetItem*>& Items) const {
  return Items.size() == 1 ? DragData(Items.first()) : nullptr;
}

// The drop moves the node itself, whatever action the drag ends with; the view's own
// handling of a finished move (removing the dragged rows) must not run.
void TBookTreeView::startDrag(Qt::DropActions) {
  QMimeData* data = DragData(currentItem());
  if (data == nullptr) return;
  auto* drag = new QDrag(this);
  drag->setMimeData(data);
  drag->exec(Qt::MoveAction | Qt::CopyAction, Qt::MoveAction);
}

void TBookTreeView::dragEnterEvent(QDragEnterEvent* Event) {
  QTreeWidget::dragEnterEvent(Event);
  Answer(*Event);
}

void TBookTreeView::dragMoveEvent(QDragMoveEvent* Event) {
  // The view's own handling scrolls at the edges; whether the drop is taken is ours.
  QTreeWidget::dragMoveEvent(Event);
  Answer(*Event);
}

void TBookTreeView::Answer(QDragMoveEvent& Event) {
  const QPoint position = Event.position().toPoint();
  if (!DraggedNode(Event.mimeData()) || !OnDragOver || !OnDragOver(Event.mimeData(), position)) {
    Event.ignore();
    return;
  }
  Event.setDropAction((Event.modifiers() & Qt::ControlModifier) ? Qt::CopyAction : Qt::MoveAction);
  Event.accept();
}

void TBookTreeView::dropEvent(QDropEvent* Event) {
  // What the view's own drop does besides dropping: the drag is over.
  stopAutoScroll();
  setState(NoState);
  viewport()->update();
  if (!DraggedNode(Event->mimeData())) {
    Event->ignore();
    return;
  }
  Event->setDropAction(Qt::MoveAction);
  Event->accept();
  if (OnDragDrop) OnDragDrop(Event->mimeData(), Event->position().toPoint());
}

}  // namespace larderix
