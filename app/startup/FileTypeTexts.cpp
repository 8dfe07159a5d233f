/*
 * Answers requests made under one context with the text that the wrapped translation holds under
 * another.
 */
#include "app/startup/FileTypeTexts.h"

#include <cstring>

namespace larderix {

TFileTypeTexts::TFileTypeTexts(const QTranslator& QtTexts, QObject* Parent) : QTranslator(Parent), FQtTexts(QtTexts) {}

QString TFileTypeTexts::translate(const char* Context, const char* SourceText, const char* Disambiguation,
                                  int N) const {
  // For other contexts the null string tells Qt to go on to the next translator.
  if (!Context || std::strcmp(Context, "QAbstractFileIconProvider") != 0) return {};
  return FQtTexts.translate("QFileDialog", SourceText, Disambiguation, N);
}

}  // namespace larderix
