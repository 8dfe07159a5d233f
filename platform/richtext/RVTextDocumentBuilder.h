#pragma once
// Puts a document's items into a QTextDocument at a cursor, and reads them back.
//
// A paragraph is a block; a table is a QTextTable between blocks. Qt keeps a block
// before and after every table; such a block that holds nothing and carries no
// paragraph-style number is only structure and is skipped when reading back.

#include <vector>

#include <QTextCursor>
#include <QTextFrame>
#include <QTextTable>

#include "platform/richtext/RVDocument.h"
#include "platform/richtext/RVStyle.h"

namespace plat {

// Where an item of the top level (of a document or a cell) stands in the QTextDocument.
struct TRVItemRange {
  int Start = 0;
  int End = 0;  // past its last character; a table's last position
};

// Inserts Document at Cursor, which stands in an empty block of no paragraph.
void BuildTextDocument(QTextCursor& Cursor, const TRVDocument& Document, const TRVStyle& Style);

// The items of Frame (the root frame or a table cell's range), with the ranges of the
// top-level items when Ranges is given.
TRVDocument ReadTextDocument(QTextFrame* Frame, std::vector<TRVItemRange>* Ranges);

// The items of a table cell, with their ranges when Ranges is given; a cell holds at
// least an empty paragraph.
TRVDocument ReadTextTableCell(const QTextTableCell& Cell, std::vector<TRVItemRange>* Ranges);

}  // namespace plat
