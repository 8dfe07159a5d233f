#!/usr/bin/env python3
"""Writes the old-format book files the reader's tests read.

The files follow the old book layout and nothing else: a 13-byte header (the 7-byte
signature "ZORBEKA", a 16-bit version, a signed 32-bit item count), then one record
per item: type (1 byte), ID and parent ID (signed 32-bit), the name and the four
bodies (description, ingredients, preparation, note) each as a signed 32-bit length
and that many bytes, the rating (16 bits) and three reserved 16-bit words. All
integers are little-endian, names and version-1 texts are Windows-1251. Versions 5 to
7 end with a block after the items (the book's style sheet in the old program).

Run it from this folder: python3 make_old_books.py
"""

import struct
import zlib

SIGNATURE = b"ZORBEKA"
SECTION, RECIPE = 0, 1


def ansi(text):
    return text.encode("cp1251")


def i32(value):
    return struct.pack("<i", value)


def u16(value):
    return struct.pack("<H", value)


def block(data):
    return i32(len(data)) + data


class Book:
    """An old book under construction; remembers where each record starts and ends."""

    def __init__(self, version, count):
        self.data = bytearray(SIGNATURE + u16(version) + i32(count))
        self.starts = []
        self.ends = []
        self.fields = []  # per record: offsets of its named fields

    def record(self, item_type, item_id, parent_id, name, bodies, mark, name_length=None, body_lengths=None):
        fields = {}
        self.starts.append(len(self.data))
        self.data += bytes([item_type]) + i32(item_id) + i32(parent_id)
        name_bytes = ansi(name) if isinstance(name, str) else name
        self.data += i32(len(name_bytes) if name_length is None else name_length) + name_bytes
        for index, body in enumerate(bodies):
            fields["body%d" % index] = len(self.data)
            length = len(body) if body_lengths is None or body_lengths[index] is None else body_lengths[index]
            self.data += i32(length) + body
        fields["mark"] = len(self.data)
        self.data += u16(mark) + u16(0) + u16(0) + u16(0)
        self.ends.append(len(self.data))
        self.fields.append(fields)

    def tail(self, data):
        self.data += data

    def write(self, name):
        with open(name, "wb") as out:
            out.write(self.data)


def png_1x2_red_green():
    """A 1 x 2 picture: a red pixel over a green one, 8-bit RGB, no filter."""
    def chunk(kind, payload):
        return struct.pack(">I", len(payload)) + kind + payload + struct.pack(">I", zlib.crc32(kind + payload))
    header = struct.pack(">IIBBBBB", 1, 2, 8, 2, 0, 0, 0)
    pixels = b"\x00\xff\x00\x00" + b"\x00\x00\xff\x00"
    return b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(pixels)) + chunk(b"IEND", b"")


def rtf_escape(text):
    out = ""
    for byte in ansi(text):
        out += "\\'%02x" % byte if byte >= 0x80 else chr(byte)
    return out


def rtf_body(first, bold_red, second, picture):
    return ("{\\rtf1\\ansi\\ansicpg1251\\deff0"
            "{\\fonttbl{\\f0\\fswiss\\fcharset204 Arial;}}"
            "{\\colortbl;\\red255\\green0\\blue0;}"
            "\\pard\\plain\\f0\\fs20 " + rtf_escape(first) +
            " {\\b\\cf1 " + rtf_escape(bold_red) + "}\\par\n"
            "\\pard\\plain\\f0\\fs20 " + rtf_escape(second) +
            (" {\\pict\\pngblip\\picw1\\pich2\\picwgoal15\\pichgoal30 " + picture.hex() + "}" if picture else "") +
            "}").encode("ascii")


# The six items of every version: two sections at the top, a section inside the
# second, and three recipes with the ratings 0, 2 and 3 as stored.
ITEMS = [
    (SECTION, 1, 0, "Супы", 0),
    (SECTION, 2, 0, "Выпечка", 0),
    (SECTION, 3, 2, "Пироги", 0),
    (RECIPE, 10, 1, "Борщ", 2),
    (RECIPE, 11, 3, "Пирог с капустой", 3),
    (RECIPE, 12, 2, "Блины", 0),
]

# Version 1 texts per item: description, ingredients, preparation, note. Lines end in
# CR LF, LF or CR; some hold an empty line.
TEXTS = {
    1: ["Первые блюда\r\n\r\nна каждый день", "", "", ""],
    2: ["Всё из теста", "", "", ""],
    3: ["Сладкие и несладкие", "", "", ""],
    10: ["Красный суп", "Свёкла\r\nКапуста\nКартофель\rМясо", "Варить\r\n\r\nдва часа", "Подавать со сметаной"],
    11: ["Сытный пирог", "Мука\r\nКапуста", "Печь сорок минут", ""],
    12: ["", "Мука\nМолоко\nЯйца", "", "Первый блин комом\r\n"],
}

PICTURE = png_1x2_red_green()


def bodies_of(version, item_id):
    texts = TEXTS[item_id]
    if version == 1:
        return [ansi(text) for text in texts]
    if version == 2:
        out = []
        for index, text in enumerate(texts):
            if not text:
                out.append(b"")
            elif item_id == 10 and index == 0:
                out.append(rtf_body("Красный", "свекольный", "суп с картинкой", PICTURE))
            else:
                lines = text.replace("\r\n", "\n").replace("\r", "\n").split("\n")
                out.append(rtf_body(lines[0], "важно", " ".join(line for line in lines[1:] if line) or "конец", None))
        return out
    # Versions 0 and 3 to 7: the old program's own document stream, opaque here.
    return [b"" if not text else b"RV-" + bytes([version, item_id, index]) + ansi(text)
            for index, text in enumerate(texts)]


def six_item_book(version, count=len(ITEMS), long_name=False):
    book = Book(version, count)
    for item_type, item_id, parent_id, name, mark in ITEMS:
        if long_name and item_id == 2:
            name = "Д" * 300
        book.record(item_type, item_id, parent_id, name, bodies_of(version, item_id), mark)
    if version >= 5:
        book.tail(b"STYLE-SHEET-OF-THE-OLD-PROGRAM" + bytes(range(32)))
    return book


def one_recipe():
    book = Book(1, 1)
    book.record(RECIPE, 42, 0, "Борщ", [ansi("Суп\r\nгорячий"), b"", b"", b""], 2)
    return book


def patched(data, offset, value):
    out = bytearray(data)
    out[offset:offset + len(value)] = value
    return out


def write(name, data):
    with open(name, "wb") as out:
        out.write(data)


# Bodies of every kind the conversion meets, for the test that pins their converted
# bytes. Version 1: line ends of each kind, empty lines, tabs and control bytes, a
# byte with no character in Windows-1251, a long text. Version 2: the rich-text
# pack's own golden RTF (every item kind), runs in many styles, Unicode escapes with
# their fallbacks, a style sheet, old-style and new-style lists, a table with merged
# cells, links, skipped groups, fonts of other character sets, a page break, and RTF
# the reader refuses.
BODY_TEXTS = [
    ansi("Одна строка"),
    ansi("Первая\r\nвторая\nтретья\rчетвёртая\n\rпятая"),
    ansi("\r\n\r\n\r\nПосле пустых строк\r\n\r\n"),
    ansi("Табуляция\tвнутри\x01управляющие\x1fбайты\x7fи") + b"\x98" + ansi("пустое место"),
    ansi("ёЁ№€‰ «кавычки» — тире"),
    b"\n",
    ansi(" ".join("слово%d" % i + ("\r\n" if i % 7 == 0 else "") for i in range(1500))),
]


def rtf_of(*parts):
    return ("{\\rtf1\\ansi\\ansicpg1251\\deff0" + "".join(parts) + "}").encode("cp1251")


FONTS = "{\\fonttbl{\\f0\\fswiss\\fcharset204 Arial;}{\\f1\\froman\\fcharset0 Times New Roman;}" \
        "{\\f2\\fmodern\\fcharset161 Courier New Greek;}}"
COLORS = "{\\colortbl;\\red255\\green0\\blue0;\\red0\\green128\\blue0;\\red0\\green0\\blue255;}"


def body_rtfs():
    with open("../../../platform/richtext/data/golden.rtf", "rb") as golden:
        rtfs = [golden.read()]
    rtfs.append(rtf_of(FONTS, COLORS, "\\pard\\plain\\f0\\fs20 ", rtf_escape("Простой"), " {\\b ",
                       rtf_escape("жирный"), "} {\\i\\cf1 ", rtf_escape("курсив"), "} {\\ul\\cf2 under} {\\strike s}"
                       " {\\super 2} {\\sub x} {\\highlight3 mark}\\par\\pard\\qc\\fi-200\\li400\\ri100\\sb60\\sa120"
                       "\\sl360\\slmult1 \\f1\\fs28 Centred Times\\par\\pard\\qr\\f2\\fs16 \\'e1\\'e5\\'f4\\par"
                       "\\pard\\qj\\f0 ", rtf_escape("По ширине"), "\\line ", rtf_escape("строка"), "\\tab x\\par"))
    rtfs.append(rtf_of("\\uc1 ", FONTS, "\\pard\\plain Unicode \\u1046? \\u-3913? \\u55357?\\u56832? alone \\u55357?x"
                       "{\\uc2 two\\u1047\\'3f\\'3f} {\\uc0 zero\\u1048} \\~nbsp\\_hyphen\\-soft \\emdash\\endash"
                       "\\bullet\\lquote\\rquote\\ldblquote\\rdblquote\\emspace\\enspace\\par"))
    rtfs.append(rtf_of(FONTS, COLORS, "{\\stylesheet{\\s0\\fs20 Normal;}{\\s1\\qc\\sb240\\b\\fs32 Heading;}"
                       "{\\*\\cs10\\i Emphasis;}}{\\*\\generator Writer 1.0;}{\\info{\\title ",
                       "Skipped}{\\author Nobody}}{\\header Header text\\par}\\pard\\s1\\plain\\s1\\qc\\b\\fs32 ",
                       "Heading\\par\\pard\\plain\\fs20 Body {\\*\\bkmkstart mark}text{\\*\\bkmkend mark} and "
                       "{\\field{\\*\\fldinst HYPERLINK \"recipe:10\"}{\\fldrslt {\\ul\\cf3 ", rtf_escape("рецепт"),
                       "}}} then {\\field{\\*\\fldinst HYPERLINK \"http://example.org/\" \\\\l \"part\"}"
                       "{\\fldrslt anchor}}\\par\\page\\pard After the page break\\par"))
    rtfs.append(rtf_of("{\\*\\listtable{\\list\\listtemplateid1{\\listlevel\\levelnfc23{\\leveltext\\'01\\u8226 ?;}"
                       "\\fi-360\\li360}{\\listlevel\\levelnfc0{\\leveltext\\'02\\'01.;}\\fi-360\\li720}\\listid7}}"
                       "{\\*\\listoverridetable{\\listoverride\\listid7\\listoverridecount0\\ls1}}",
                       "\\pard\\ls1\\ilvl0 first\\par\\pard\\ls1\\ilvl1 nested\\par\\pard\\ls1\\ilvl0 second\\par"
                       "\\pard{\\*\\pn\\pnlvlblt{\\pntxtb\\'b7}}\\fi-360\\li360 old bullet\\par"
                       "\\pard{\\*\\pn\\pnlvl2\\pndec}\\li720 old number\\par\\pard\\brdrb\\brdrs\\brdrw30\\brdrcf1 \\par"
                       "\\pard plain\\par"))
    rtfs.append(rtf_of("\\trowd\\trgaph100\\trbrdrl\\brdrs\\brdrw10 \\clmgf\\cellx1000\\clmrg\\cellx2000"
                       "\\clvertalc\\clbrdrb\\brdrnone\\cellx3000\\pard\\intbl merged\\cell\\cell third\\cell\\row"
                       "\\trowd\\clvmgf\\cellx1000\\cellx2000\\cellx3000\\pard\\intbl a\\cell b\\cell c\\cell\\row"
                       "\\trowd\\clvmrg\\cellx1000\\cellx2000\\cellx3000\\pard\\intbl \\cell e\\cell f\\cell\\row"
                       "\\pard after the table\\par"))
    rtfs.append(rtf_of("\\pard ", rtf_escape("Тот же стиль, что у первого тела") + "\\par"))
    rtfs.append(b"{\\rtf1 only text without the closing brace\\par")
    rtfs.append(b"plain text, not RTF")
    rtfs.append(b"{\\rtf1 {\\b bold}\\par}trailing bytes after the document")
    return rtfs


def bodies_book(version, bodies):
    """Recipes of four bodies each, taken in turn from Bodies, the last ones empty."""
    count = (len(bodies) + 3) // 4
    book = Book(version, count)
    for index in range(count):
        taken = bodies[index * 4:index * 4 + 4]
        book.record(RECIPE, index + 1, 0, "Рецепт %d" % (index + 1), taken + [b""] * (4 - len(taken)), 0)
    return book


def main():
    one_recipe().write("one-recipe-v1.bin")
    for version in range(8):
        six_item_book(version).write("six-items-v%d.bin" % version)

    v1 = six_item_book(1)
    data = bytes(v1.data)
    write("damaged-header-7.bin", data[:7])
    write("damaged-header-8.bin", data[:8])
    write("damaged-header-12.bin", data[:12])
    write("damaged-count-minus-1.bin", patched(data, 9, i32(-1)))
    write("damaged-version-8.bin", patched(data, 7, u16(8)))
    write("damaged-version-65535.bin", patched(data, 7, u16(65535)))
    write("damaged-signature.bin", b"ZORBEKB" + data[7:])
    write("damaged-count-8.bin", patched(data, 9, i32(8)))
    # Item 3's description runs past the end: the file stops inside its bytes.
    write("damaged-body-past-end.bin", data[:v1.fields[2]["body0"] + 4 + 3])
    write("damaged-cut-in-rating.bin", data[:v1.fields[5]["mark"] + 1])

    v2 = six_item_book(2)
    write("damaged-huge-body-length.bin", patched(bytes(v2.data), v2.fields[0]["body0"], i32(0x7FFFFFFF)))

    # Item 4's ingredients announce -5 bytes and none follow.
    negative = Book(1, len(ITEMS))
    for item_type, item_id, parent_id, name, mark in ITEMS:
        bodies = bodies_of(1, item_id)
        lengths = None
        if item_id == 10:
            bodies[1] = b""
            lengths = [None, -5, None, None]
        negative.record(item_type, item_id, parent_id, name, bodies, mark, body_lengths=lengths)
    negative.write("damaged-negative-body-length.bin")

    six_item_book(1, long_name=True).write("long-name-v1.bin")

    # IDs the tree cannot take as they stand: a child before its parent, an ID met
    # twice (a child of it after both), a negative ID and one above 65535.
    odd = Book(1, 7)
    odd.record(SECTION, 5, 0, "Первый", [b"", b"", b"", b""], 0)
    odd.record(RECIPE, 20, 7, "Раньше раздела", [b"", b"", b"", b""], 1)
    odd.record(SECTION, 7, 0, "Раздел", [b"", b"", b"", b""], 0)
    odd.record(SECTION, 5, 0, "Второй с тем же ID", [b"", b"", b"", b""], 0)
    odd.record(RECIPE, 21, 5, "Под первым", [b"", b"", b"", b""], 0)
    odd.record(RECIPE, -5, 0, "Отрицательный", [b"", b"", b"", b""], 0)
    odd.record(RECIPE, 70000, 0, "Большой", [b"", b"", b"", b""], 0)
    odd.write("odd-ids-v1.bin")

    # A version 2 book whose one body is not RTF at all.
    refused = Book(2, 1)
    refused.record(RECIPE, 7, 0, "Квас", [rtf_body("Хлебный", "квас", "холодный", None), ansi("просто текст"), b"",
                                          b"{\\rtf1 \\par"], 1)
    refused.write("refused-rtf-v2.bin")

    bodies_book(1, BODY_TEXTS).write("bodies-v1.bin")
    bodies_book(2, body_rtfs()).write("bodies-v2.bin")


if __name__ == "__main__":
    main()
