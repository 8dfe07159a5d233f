#include "app/mainwindow/DialogFilters.h"

namespace larderix {

namespace {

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
  for (qsizetype i = 0; i + 1 < parts.size(); i += 2) filters << parts[i] + " (" + QtPatterns(parts[i + 1]) + ")";
  return filters;
}

QString NameFilterAt(const QStringList& NameFilters, int FilterIndex) {
  if (NameFilters.isEmpty()) return {};
  if (FilterIndex < 1 || FilterIndex > NameFilters.size()) return NameFilters.front();
  return NameFilters[FilterIndex - 1];
}

int NameFilterIndex(const QStringList& NameFilters, const QString& NameFilter) {
  const qsizetype index = NameFilters.indexOf(NameFilter);
  return index < 0 ? 1 : static_cast<int>(index) + 1;
}

}  // namespace larderix
