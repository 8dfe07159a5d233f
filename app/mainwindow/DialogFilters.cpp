/*
 * Converts between the program's filter notation and Qt's. QtNameFilters builds the list, and the
 * two index functions translate between a position counted from 1 and an entry of that list.
 */
#include "app/mainwindow/DialogFilters.h"

#include <QRegularExpression>

namespace larderix {

namespace {

// Anchored at the end, so "Old (a) (*.x)" loses just "(*.x)".
const QRegularExpression NamedPatterns(QStringLiteral(R"(\s*\([^()]*\)\s*$)"));

// For example "*.jpg; *.*" gives "*.jpg *"; blank pieces are dropped.
QString QtPatterns(const QString& Patterns) {
  QStringList result;
  for (const QString& pattern : Patterns.split(';', Qt::SkipEmptyParts)) {
    const QString trimmed = pattern.trimmed();
    if (!trimmed.isEmpty()) result << (trimmed == "*.*" ? QStringLiteral("*") : trimmed);
  }
  return result.join(' ');
}

}  // namespace

QStringList QtNameFilters(const QString& Filter) {
  const QStringList parts = Filter.split('|');
  QStringList filters;
  // Steps over whole pairs: "A|*.a|B" has three parts and yields one filter.
  for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
    // Qt reads the patterns from the last parentheses: a description that names its
    // patterns already ("Ларедикс (*.lrx)") has them replaced rather than repeated.
    QString description = parts[i];
    description.remove(NamedPatterns);
    filters << description + " (" + QtPatterns(parts[i + 1]) + ")";
  }
  return filters;
}

QString NameFilterAt(const QStringList& NameFilters, int FilterIndex) {
  if (NameFilters.isEmpty()) return {};
  if (FilterIndex < 1 || FilterIndex > NameFilters.size()) return NameFilters.front();
  return NameFilters[FilterIndex - 1];
}

int NameFilterIndex(const QStringList& NameFilters, const QString& NameFilter) {
  const qsizetype index = NameFilters.indexOf(NameFilter);
  // An unknown filter and the first one both give 1.
  return index < 0 ? 1 : static_cast<int>(index) + 1;
}

}  // namespace larderix
