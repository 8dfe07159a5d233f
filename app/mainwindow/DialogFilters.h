#pragma once
// File dialog filters written as "description|patterns|description|patterns", the
// patterns of one filter separated by ";", turned into Qt's name filters:
// "description (patterns)" with blanks between the patterns, since Qt takes the
// patterns from the last parentheses and splits them only at blanks. The description
// stays as written; "*.*" becomes "*", every file, as a file dialog means it. Filter
// indexes count from 1, as the dialogs' callers do.

#include <QString>
#include <QStringList>

namespace larderix {

// A description without patterns at the end is left out.
QStringList QtNameFilters(const QString& Filter);

// The name filter with index FilterIndex (from 1); the first when out of range, an
// empty text for no filters.
QString NameFilterAt(const QStringList& NameFilters, int FilterIndex);

// The index (from 1) of NameFilter among NameFilters; 1 when it is not there.
int NameFilterIndex(const QStringList& NameFilters, const QString& NameFilter);

}  // namespace larderix
