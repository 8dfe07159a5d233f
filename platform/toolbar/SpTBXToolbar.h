#pragma once
// TSpTBXToolbar: the application's own toolbar class. Unlike a plain QToolBar it has a
// display mode that the customizer offers and stores.

#include <QToolBar>

namespace plat {

// The display modes in the order the customizer lists them.
enum TSpTBXToolbarDisplayMode { tbdmDefault = 0, tbdmImageOnly = 1, tbdmImageAndText = 2, tbdmTextOnly = 3 };

class TSpTBXToolbar : public QToolBar {
  Q_OBJECT

public:
  explicit TSpTBXToolbar(const QString& Title, QWidget* Parent = nullptr);

  TSpTBXToolbarDisplayMode DisplayMode() const { return FDisplayMode; }
  void SetDisplayMode(TSpTBXToolbarDisplayMode Mode);

private:
  TSpTBXToolbarDisplayMode FDisplayMode = tbdmDefault;
};

// True for 0 to 3.
bool IsDisplayMode(int Value);

}  // namespace plat
