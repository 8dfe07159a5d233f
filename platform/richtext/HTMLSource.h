#pragma once
// THTMLSource: pasted HTML prepared for Qt's reader. The bytes are decoded (byte-order
// mark, then <meta charset>, else UTF-8); comments, scripts, style sheets and form
// controls are taken out; <base href> is noted; every <img> is listed in document order
// with its src as written and its stated size, and its src replaced by a name that only
// the importer supplies; tables nested deeper than the document model holds lose their
// table tags, so that their cells' content is kept in the enclosing cell.

#include <string>
#include <vector>

#include <QByteArray>
#include <QString>

namespace plat {

struct THTMLImage {
  std::u16string Source;
  int Width = 0;  // pixels; 0 when missing, a percentage or not a number
  int Height = 0;
};

struct THTMLSource {
  QString Html;
  std::u16string BaseHref;
  std::vector<THTMLImage> Images;  // the n-th has the resource name ImageResourceName(n)
};

QString ImageResourceName(std::size_t Index);
THTMLSource PrepareHTML(const QByteArray& Bytes);
// The text of bytes by byte-order mark, then <meta charset>, else UTF-8.
QString DecodeHTML(const QByteArray& Bytes);

}  // namespace plat
