#pragma once
// TBookTreeView: the tree of a book window. It drags its nodes as data of a MIME type
// of its own, which names the process, the window and the dragged node, so that a
// drop can tell a node of this very tree from one of another book window and refuse
// files and text from other programs. What a drag over it and a drop on it do is the
// window's: the tree asks through OnDragOver and OnDragDrop.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include <QTreeWidget>

namespace larderix {

// What a dragged node's data names.
struct TDraggedNode {
  std::string WindowAlias;
  std::int32_t ID = 0;
};

class TBookTreeView : public QTreeWidget {
public:
  static const char* const kMimeType;

  // WindowAlias names the window in the data of a drag that starts here.
  TBookTreeView(const std::string& WindowAlias, QWidget* Parent);

  // The drag data of Node, as a drag started on it carries.
  QMimeData* DragData(QTreeWidgetItem* Node) const;
  // The node a drag's data names, when the data is a node of a book tree of this
  // process.
  static std::optional<TDraggedNode> DraggedNode(const QMimeData* Data);

  // Whether a drag at Position with this data may drop here.
  std::function<bool(const QMimeData* Data, const QPoint& Position)> OnDragOver;
  std::function<void(const QMimeData* Data, const QPoint& Position)> OnDragDrop;

protected:
  QStringList mimeTypes() const override;
  QMimeData* mimeData(const QList<QTreeWidgetItem*>& Items) const override;
  void startDrag(Qt::DropActions SupportedActions) override;
  void dragEnterEvent(QDragEnterEvent* Event) override;
  void dragMoveEvent(QDragMoveEvent* Event) override;
  void dropEvent(QDropEvent* Event) override;

private:
  // Accepts or refuses a drag entering or moving over the tree; Ctrl shows the copy
  // action, though a drop always moves.
  void Answer(QDragMoveEvent& Event);

  std::string FWindowAlias;
};

}  // namespace larderix
