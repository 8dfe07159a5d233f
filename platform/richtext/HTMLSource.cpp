/*
 * Decodes HTML bytes and rewrites the text in one pass for Qt's reader. PrepareHTML copies plain
 * characters through and has ReadTag split a tag into name, attributes and end position; the name
 * then decides whether the tag is copied as written, dropped, dropped with its content, or
 * replaced. What the importer needs later, the base address and the image list, is gathered in
 * THTMLSource during the same pass.
 */
#include "platform/richtext/HTMLSource.h"

#include <QRegularExpression>
#include <QStringDecoder>

#include "platform/richtext/RVFReader.h"
#include "platform/text/CodePage.h"

namespace plat {
namespace {

// The charset a <meta> names in the first bytes, lower case; empty when none.
QString MetaCharset(const QByteArray& Bytes) {
  static const QRegularExpression meta(R"(<meta[^>]*charset\s*=\s*["']?([A-Za-z0-9_\-]+))", QRegularExpression::CaseInsensitiveOption);
  // Latin-1 maps each byte to one character, so the search works before the encoding is known. A
  // charset named after the first 4096 bytes is not seen.
  const QString head = QString::fromLatin1(Bytes.left(4096));
  const QRegularExpressionMatch match = meta.match(head);
  return match.hasMatch() ? match.captured(1).toLower() : QString();
}

struct TTag {
  QString Name;  // lower case; "/name" for a closing tag
  std::vector<std::pair<QString, QString>> Attributes;
  qsizetype End = 0;  // just past the '>'
};

bool IsNameChar(QChar c) { return c.isLetterOrNumber() || c == u'-' || c == u'_' || c == u':'; }

// The tag starting at From ('<'); its end is the text's end when it is not closed.
TTag ReadTag(const QString& Text, qsizetype From) {
  TTag tag;
  qsizetype i = From + 1;
  if (i < Text.size() && Text[i] == u'/') {
    tag.Name = u"/"_qs;
    ++i;
  }
  while (i < Text.size() && IsNameChar(Text[i])) tag.Name += Text[i++].toLower();
  // Each round either skips one stray character, such as the '/' of a self-closing tag, or reads a
  // whole attribute, so a '>' inside a quoted value does not end the tag.
  while (i < Text.size() && Text[i] != u'>') {
    if (!IsNameChar(Text[i])) {
      ++i;
      continue;
    }
    QString name;
    while (i < Text.size() && IsNameChar(Text[i])) name += Text[i++].toLower();
    while (i < Text.size() && Text[i].isSpace()) ++i;
    QString value;
    if (i < Text.size() && Text[i] == u'=') {
      ++i;
      while (i < Text.size() && Text[i].isSpace()) ++i;
      if (i < Text.size() && (Text[i] == u'"' || Text[i] == u'\'')) {
        const QChar quote = Text[i++];
        const qsizetype close = Text.indexOf(quote, i);
        // A quote that is never closed takes the rest of the text as its value.
        const qsizetype end = close < 0 ? Text.size() : close;
        value = Text.mid(i, end - i);
        i = close < 0 ? end : end + 1;
      } else {
        const qsizetype start = i;
        while (i < Text.size() && !Text[i].isSpace() && Text[i] != u'>') ++i;
        value = Text.mid(start, i - start);
      }
    }
    tag.Attributes.emplace_back(std::move(name), std::move(value));
  }
  tag.End = std::min(i + 1, Text.size());
  return tag;
}

QString Attribute(const TTag& Tag, const char* Name) {
  // The first of several equal names wins; a missing attribute and an empty one both give an empty
  // string.
  for (const auto& [name, value] : Tag.Attributes)
    if (name == QLatin1String(Name)) return value;
  return {};
}

// A size in pixels: digits, optionally followed by "px"; 0 otherwise.
int PixelSize(const QString& Value) {
  QString text = Value.trimmed();
  if (text.endsWith(u"px"_qs, Qt::CaseInsensitive)) text.chop(2);
  bool ok = false;
  const qlonglong number = text.toLongLong(&ok);
  // "120px" gives 120, while "50%" fails to parse and gives 0, as do negative numbers; a number
  // past the int range is capped.
  return ok && number > 0 ? int(std::min<qlonglong>(number, INT32_MAX)) : 0;
}

bool IsDropped(const QString& Name) {
  return Name == u"script" || Name == u"style" || Name == u"textarea" || Name == u"select" || Name == u"button" ||
         Name == u"noscript" || Name == u"title";
}

}  // namespace

// PrepareHTML writes this name as the src and Import registers the picture under it, so both must
// use the same index.
QString ImageResourceName(std::size_t Index) { return u"larderix-image:"_qs + QString::number(Index); }

QString DecodeHTML(const QByteArray& Bytes) {
  if (Bytes.startsWith("\xEF\xBB\xBF")) return QString::fromUtf8(Bytes.mid(3));
  if (Bytes.startsWith("\xFF\xFE")) return QStringDecoder(QStringConverter::Utf16LE).decode(Bytes.mid(2));
  if (Bytes.startsWith("\xFE\xFF")) return QStringDecoder(QStringConverter::Utf16BE).decode(Bytes.mid(2));
  const QString charset = MetaCharset(Bytes);
  if (charset.startsWith(u"windows-"_qs)) {
    // For "windows-1252" the number after the eighth character, 1252, selects the table; without a
    // table for it, Qt's decoder gets its turn.
    if (const CodePage* page = CodePage::Windows(charset.mid(8).toUInt())) {
      const std::u16string wide = page->ToWide(std::string_view(Bytes.constData(), std::size_t(Bytes.size())));
      return QString::fromStdU16String(wide);
    }
  }
  QStringDecoder decoder(charset.toLatin1().constData());
  if (!charset.isEmpty() && decoder.isValid()) return decoder.decode(Bytes);
  return QString::fromUtf8(Bytes);
}

THTMLSource PrepareHTML(const QByteArray& Bytes) {
  THTMLSource source;
  const QString text = DecodeHTML(Bytes);
  QString& out = source.Html;
  out.reserve(text.size());
  int tableDepth = 0;
  for (qsizetype i = 0; i < text.size();) {
    const QChar c = text[i];
    if (c == u'\0') {
      ++i;
      continue;
    }
    // A '<' opens a tag only before a letter, '/' or '!', so the one in "a < b" stays as text.
    if (c != u'<' || i + 1 >= text.size() || !(text[i + 1].isLetter() || text[i + 1] == u'/' || text[i + 1] == u'!')) {
      out += c;
      ++i;
      continue;
    }
    // Tested before ReadTag, which would end the comment at the first '>' inside it.
    if (text.mid(i, 4) == u"<!--"_qs) {
      const qsizetype end = text.indexOf(u"-->"_qs, i + 4);
      i = end < 0 ? text.size() : end + 3;
      continue;
    }
    TTag tag = ReadTag(text, i);
    const qsizetype tagStart = i;
    i = tag.End;
    if (IsDropped(tag.Name)) {
      // Everything up to the closing tag goes.
      const qsizetype close = text.indexOf(u"</"_qs + tag.Name, i, Qt::CaseInsensitive);
      i = close < 0 ? text.size() : ReadTag(text, close).End;
      continue;
    }
    // Only the tag itself goes, so the content of a form is kept.
    if (tag.Name == u"input" || tag.Name == u"form" || tag.Name == u"/form" || tag.Name.startsWith(u'!') || tag.Name == u"meta")
      continue;
    if (tag.Name == u"base") {
      if (source.BaseHref.empty()) source.BaseHref = Attribute(tag, "href").toStdU16String();
      continue;
    }
    if (tag.Name == u"table" && ++tableDepth > MaxTableDepth) continue;
    // The opening tag compares after counting up and the closing one before counting down, so a
    // pair is dropped together: the table that raises the depth to MaxTableDepth + 1 is closed by
    // the tag that still sees that depth.
    if (tag.Name == u"/table" && tableDepth-- > MaxTableDepth) continue;
    if (tag.Name == u"img") {
      source.Images.push_back({Attribute(tag, "src").toStdU16String(), PixelSize(Attribute(tag, "width")), PixelSize(Attribute(tag, "height"))});
      out += u"<img src=\""_qs + ImageResourceName(source.Images.size() - 1) + u"\">"_qs;
      continue;
    }
    out += text.mid(tagStart, i - tagStart);
  }
  return source;
}

}  // namespace plat
