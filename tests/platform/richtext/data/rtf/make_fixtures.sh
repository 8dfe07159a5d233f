#!/usr/bin/env bash
# Makes the RTF fixtures written by other programs: one small HTML document (face, size,
# colour, bold, italic, underline, alignment and indents, a table with a merged cell, a
# bulleted and a numbered list, a link, a PNG and a JPEG) converted headless by
# LibreOffice Writer and by AbiWord. Run once by hand after
#   apt-get install -y --no-install-recommends abiword libreoffice-writer-nogui
# The tests read only the committed .rtf files; their .dump files are made by running the
# reader tests with QDB_UPDATE_GOLDEN=1.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
pictures="$here/.."
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

png="data:image/png;base64,$(base64 -w0 "$pictures/picture.png")"
jpeg="data:image/jpeg;base64,$(base64 -w0 "$pictures/picture.jpg")"

cat > "$work/source.html" <<HTML
<!DOCTYPE html>
<html><head><meta charset="utf-8"><title>Fixture</title></head><body>
<p style="text-align:left"><span style="font-family:'DejaVu Serif'; font-size:14pt; color:#ff0000">Red serif 14</span>
<b>bold</b> <i>italic</i> <u>underlined</u></p>
<p style="text-align:center">Centred</p>
<p style="text-align:right">Right</p>
<p style="margin-left:1in; margin-right:0.5in; text-indent:0.25in">Indented paragraph</p>
<table border="1">
<tr><td colspan="2">merged</td><td>c</td></tr>
<tr><td>a1</td><td>a2</td><td>a3</td></tr>
</table>
<ul><li>bullet one</li><li>bullet two</li></ul>
<ol><li>number one</li><li>number two</li></ol>
<p><a href="https://example.org/recipe">link text</a></p>
<p><img src="$png" width="60" height="40" alt="png"> <img src="$jpeg" width="12" height="8" alt="jpeg"></p>
</body></html>
HTML

# Writer has no direct HTML-to-RTF route: the HTML is read as a Writer document first.
(cd "$work" && HOME="$work" soffice --headless --infilter="HTML (StarWriter)" --convert-to odt source.html >/dev/null)
(cd "$work" && HOME="$work" soffice --headless --convert-to rtf source.odt >/dev/null)
cp "$work/source.rtf" "$here/libreoffice-writer.rtf"

(cd "$work" && HOME="$work" abiword --to=rtf --to-name=abiword.rtf source.html)
cp "$work/abiword.rtf" "$here/abiword.rtf"
