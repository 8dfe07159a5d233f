#include "platform/toolbar/ItemDragObject.h"

namespace plat {
namespace {

constexpr const char* MimeType = "application/x-larderix-toolbar-item";

}  // namespace

TSpTBXItemDragObject::TSpTBXItemDragObject(QWidget* Source, QAction* Item) : Source(Source), Item(Item) {
  // Other widgets see a format they do not know and refuse the drop.
  setData(QString::fromLatin1(MimeType), QByteArray());
}

const TSpTBXItemDragObject* TSpTBXItemDragObject::From(const QMimeData* Data) {
  const auto* drag = qobject_cast<const TSpTBXItemDragObject*>(Data);
  return drag && drag->Item ? drag : nullptr;
}

}  // namespace plat
