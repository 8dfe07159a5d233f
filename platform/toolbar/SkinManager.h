#pragma once
// TSpTBXSkinManager: the skins are Qt's widget styles. The list is sorted by name;
// switching a skin sets the application's style, whose standard palette then gives
// the colours (the button face among them). One manager serves the whole program.

#include <QColor>
#include <QObject>
#include <QStringList>

namespace plat {

class TSpTBXSkinManager : public QObject {
  Q_OBJECT

public:
  // The skin names, sorted without regard to case.
  QStringList SkinNames() const;
  // The name of the application's style as the list spells it.
  QString CurrentSkin() const;
  // Sets the style named Name; a name that is not in the list changes nothing and
  // returns false.
  bool SetSkin(const QString& Name);
  // The button face of the current skin.
  QColor ButtonFaceColor() const;

signals:
  void SkinChange();
};

TSpTBXSkinManager& SkinManager();

}  // namespace plat
