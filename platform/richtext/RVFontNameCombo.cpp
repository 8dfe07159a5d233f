/*
 * Selects a family the list holds exactly, then sets the edit text last, since choosing an index
 * rewrites the text as well.
 */
#include "platform/richtext/RVFontNameCombo.h"

#include <QLineEdit>

namespace plat {

TRVFontNameCombo::TRVFontNameCombo(QWidget* Parent) : QFontComboBox(Parent) {
  setEditable(true);
  setInsertPolicy(QComboBox::NoInsert);
}

void TRVFontNameCombo::SetFontName(const std::u16string& Name) {
  QString name = QString::fromStdU16String(Name);
  int listed = findText(name, Qt::MatchExactly);
  if (listed >= 0) setCurrentIndex(listed);
  setEditText(name);  // a family not installed keeps its name
}

}  // namespace plat
