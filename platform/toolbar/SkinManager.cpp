/*
 * Treats Qt's style factory as the list of skins, switches through QApplication, and announces a
 * real change with SkinChange.
 */
#include "platform/toolbar/SkinManager.h"

#include <QApplication>
#include <QPalette>
#include <QStyle>
#include <QStyleFactory>

namespace plat {

QStringList TSpTBXSkinManager::SkinNames() const {
  QStringList names = QStyleFactory::keys();
  names.sort(Qt::CaseInsensitive);
  return names;
}

QString TSpTBXSkinManager::CurrentSkin() const {
  const QString current = QApplication::style()->name();
  for (const QString& name : SkinNames())
    if (name.compare(current, Qt::CaseInsensitive) == 0) return name;
  return current;
}

bool TSpTBXSkinManager::SetSkin(const QString& Name) {
  if (!SkinNames().contains(Name, Qt::CaseInsensitive)) return false;
  // Choosing the skin already in use, in whatever case, emits nothing yet returns true, so a Load
  // that finds the same skin stored causes no repaint.
  if (Name.compare(CurrentSkin(), Qt::CaseInsensitive) != 0) {
    QApplication::setStyle(Name);
    emit SkinChange();
  }
  return true;
}

QColor TSpTBXSkinManager::ButtonFaceColor() const { return QApplication::palette().color(QPalette::Button); }

TSpTBXSkinManager& SkinManager() {
  static TSpTBXSkinManager manager;
  return manager;
}

}  // namespace plat
