/*
 * Reads RTF bytes into a document and adds the styles they need to the style sheet. Read pulls
 * tokens one at a time and keeps a stack of states, one per open group, so formatting set inside a
 * group ends with it; the destination in the top state decides whether text becomes a run, a font
 * name, a colour, picture data or a link. Runs gather in FRuns until their paragraph ends, then
 * move to the document or the current cell, and table rows wait in FTable until they are flushed.
 * Fonts, colours and styles are looked up when used, so their tables have to come before the text.
 */
#include "platform/richtext/RTFReader.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <map>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/richtext/RTFPicture.h"
#include "platform/richtext/RTFStyleFinder.h"
#include "platform/richtext/RTFTableBuilder.h"
#include "platform/richtext/RTFTokenizer.h"
#include "platform/text/CodePage.h"

namespace plat {
namespace {

// The control words the reader acts on.
#define RTF_WORDS(X)                                                                                                  \
  X(rtf) X(ansicpg) X(deff) X(fonttbl) X(f) X(fcharset) X(cpg) X(colortbl) X(red) X(green) X(blue) X(stylesheet)     \
  X(s) X(cs) X(plain) X(b) X(i) X(ul) X(ulnone) X(uld) X(uldb) X(ulw) X(ulth) X(uldash) X(ulwave) X(strike)          \
  X(striked) X(fs) X(cf) X(cb) X(highlight) X(chcbpat) X(super) X(sub) X(nosupersub) X(pard) X(ql) X(qr) X(qc) X(qj) \
  X(fi) X(li) X(ri) X(sb) X(sa) X(sl) X(slmult) X(par) X(line) X(tab) X(page) X(pagebb) X(u) X(uc) X(field)          \
  X(fldinst) X(fldrslt) X(pict) X(pngblip) X(jpegblip) X(emfblip) X(wmetafile) X(dibitmap) X(wbitmap) X(picw)        \
  X(pich) X(picwgoal) X(pichgoal) X(picscalex) X(picscaley) X(wbmbitspixel) X(wbmwidthbytes) X(shppict)               \
  X(nonshppict) X(trowd) X(cellx) X(intbl) X(cell) X(row) X(clmgf) X(clmrg) X(clvmgf) X(clvmrg) X(clvertalt)         \
  X(clvertalc) X(clvertalb) X(clbrdrl) X(clbrdrt) X(clbrdrr) X(clbrdrb) X(trbrdrl) X(trbrdrt) X(trbrdrr) X(trbrdrb)  \
  X(trgaph) X(trspdl) X(trwWidth) X(brdrb) X(brdrw) X(brdrcf) X(brdrnone) X(ls) X(ilvl) X(listtable) X(list)          \
  X(listlevel) X(levelnfc) X(levelnfcn) X(listid) X(listoverridetable) X(listoverride) X(leveltext) X(levelnumbers)   \
  X(listname) X(pn) X(pnlvlblt) X(pnlvlbody) X(pnlvl) X(pnlvlcont) X(pntext) X(listtext) X(nestcell) X(nestrow)      \
  X(nesttableprops) X(emdash) X(endash) X(bullet) X(lquote) X(rquote) X(ldblquote) X(rdblquote) X(emspace)            \
  X(enspace) X(info) X(header) X(headerl) X(headerr) X(headerf) X(footer) X(footerl) X(footerr) X(footerf)            \
  X(footnote) X(object) X(objdata) X(themedata) X(colorschememapping) X(latentstyles) X(datastore) X(xmlnstbl)        \
  X(rsidtbl) X(generator) X(filetbl) X(revtbl) X(bkmkstart) X(bkmkend) X(annotation) X(shpinst) X(picprop)           \
  X(blipuid) X(sp) X(mmathPr) X(pgdsctbl) X(userprops) X(docvar) X(falt) X(panose) X(txe) X(tc) X(xe)

// The enumerators and the lookup in WordOf both expand from RTF_WORDS, so a new control word is
// added to that list once and then needs its case in Word or IsSkippedDestination.
enum class TWord : std::uint8_t {
#define RTF_ENUM(name) name,
  RTF_WORDS(RTF_ENUM)
#undef RTF_ENUM
      Unknown
};

TWord WordOf(std::string_view Name) {
  // Built on the first call and shared afterwards. The keys are views of string literals, which
  // live as long as the program.
  static const std::unordered_map<std::string_view, TWord> words = {
#define RTF_ENTRY(name) {#name, TWord::name},
      RTF_WORDS(RTF_ENTRY)
#undef RTF_ENTRY
  };
  auto found = words.find(Name);
  return found == words.end() ? TWord::Unknown : found->second;
}

// Groups whose content is never shown.
bool IsSkippedDestination(TWord Word) {
  switch (Word) {
    case TWord::info: case TWord::header: case TWord::headerl: case TWord::headerr: case TWord::headerf:
    case TWord::footer: case TWord::footerl: case TWord::footerr: case TWord::footerf: case TWord::footnote:
    case TWord::objdata: case TWord::themedata: case TWord::colorschememapping: case TWord::latentstyles:
    case TWord::datastore: case TWord::xmlnstbl: case TWord::rsidtbl: case TWord::generator: case TWord::filetbl:
    case TWord::revtbl: case TWord::bkmkstart: case TWord::bkmkend: case TWord::annotation: case TWord::shpinst:
    case TWord::picprop: case TWord::blipuid: case TWord::sp: case TWord::mmathPr: case TWord::pgdsctbl:
    case TWord::userprops: case TWord::docvar: case TWord::falt: case TWord::panose: case TWord::txe: case TWord::tc:
    // The written-out markers in pntext and listtext are dropped because ListMarker builds a
    // marker item from the paragraph's list settings. Dropping nonshppict while shppict is read
    // keeps a picture given in both forms from appearing twice.
    case TWord::xe: case TWord::nonshppict: case TWord::pntext: case TWord::listtext: case TWord::nesttableprops:
    case TWord::leveltext: case TWord::levelnumbers: case TWord::listname:
      return true;
    default: return false;
  }
}

// Windows code page of a font character set; 0 for the document's own.
unsigned CodePageOfCharSet(int CharSet) {
  switch (CharSet) {
    case 161: return 1253;
    case 162: return 1254;
    case 163: return 1258;
    case 177: return 1255;
    case 178: return 1256;
    case 186: return 1257;
    case 204: return 1251;
    case 222: return 874;
    case 238: return 1250;
    case 0: return 1252;
    // With 0 the \fcharset handler leaves the font's page alone, and CurrentPage then falls back
    // to the document's page.
    default: return 0;
  }
}

// The single-byte Windows pages a document may name; others read as Windows-1252.
const CodePage* PageOf(unsigned Number) {
  // Callers take null as no change: an unsupported \ansicpg keeps the page set before, which is
  // 1252 at the start.
  if (Number != 874 && (Number < 1250 || Number > 1258)) return nullptr;
  return CodePage::Windows(Number);
}

// What the text of a group is for. A nested group inherits it from its parent until a control word
// in the nested group changes it, and the parent's value returns when the group closes.
enum class TDest : std::uint8_t {
  Body, Skip, FontTable, ColorTable, StyleSheet, Picture, FieldInstruction, ListTable, ListOverrideTable, PN
};

struct TCharFormat {
  // No font chosen yet. When the font table has no such entry, FindTextStyle leaves the name and
  // character set at TFontInfo's defaults.
  int Font = -1;
  // 24 half-points are 12 points, the size of text that has no \fs.
  int HalfPoints = 24;
  TFontStyles Style = 0;
  int Color = 0;  // colour table entries; 0 and missing ones are "automatic"
  int Back = 0;
  TRVSubSuperScriptType Script = TRVSubSuperScriptType::rvsssNormal;
  // TextStyle compares whole formats to reuse the last style found, so each field that affects the
  // style has to take part in this comparison.
  bool operator==(const TCharFormat&) const = default;
};

// The numbering kind from a \pn group, used by ListMarker when \ls leads to no list style.
enum class TPnType : std::uint8_t { None, Bullet, Number };

struct TParaFormat {
  TRVAlignment Align = TRVAlignment::rvaLeft;
  int FirstIndent = 0, LeftIndent = 0, RightIndent = 0, SpaceBefore = 0, SpaceAfter = 0;  // twips
  // Counts 240ths of a line when LineMultiple is set. EndParagraph uses it only then and otherwise
  // takes single spacing.
  int LineSpacing = 0;
  bool LineMultiple = false;
  bool InTable = false;
  bool PageBreak = false;
  int ListOverride = 0;
  int ListLevel = 0;
  TPnType Pn = TPnType::None;
  int BottomBorder = -1;  // width in twips of a bottom border; -1: none
  int BorderColor = 0;
};

// Takes into Para what a sheet's paragraph style sets. AbiWord names the style after the
// paragraph's own alignment and indents, so what the style leaves plain keeps its value.
void TakeStyleParagraph(const TParaFormat& Style, TParaFormat& Para) {
  const TParaFormat plain;
  // A value equal to that of a default paragraph counts as not set: a style with a left indent of
  // 0 leaves a paragraph's 720 twips as they are.
  auto take = [&](auto Member) {
    if (Style.*Member != plain.*Member) Para.*Member = Style.*Member;
  };
  take(&TParaFormat::Align);
  take(&TParaFormat::FirstIndent), take(&TParaFormat::LeftIndent), take(&TParaFormat::RightIndent);
  take(&TParaFormat::SpaceBefore), take(&TParaFormat::SpaceAfter);
  // The number and its flag travel together, since the flag says what the number measures.
  if (Style.LineSpacing != plain.LineSpacing) Para.LineSpacing = Style.LineSpacing, Para.LineMultiple = Style.LineMultiple;
}

// Everything that a closing group restores. A new group starts with a copy of its parent's state,
// and popping the copy brings the old values back.
struct TState {
  TDest Dest = TDest::Body;
  TCharFormat Char;
  TParaFormat Para;
  int UC = 1;
  int Link = -1;  // the hyperlink this group's text belongs to
};

struct TFontDef {
  // The name's bytes as they were read. They are decoded in FindTextStyle, with the font's own
  // page or else the document's.
  std::string RawName;
  int CharSet = 1;
  const CodePage* Page = nullptr;
};

int Clamp(std::int64_t Value, int Low, int High) { return int(std::clamp<std::int64_t>(Value, Low, High)); }
// 1440 twips and 96 pixels make an inch, so a pixel is 15 twips, and halves round away from zero:
// 100 twips give (9600 + 720) / 1440 = 7, and -100 give -7. The product is 64-bit so that a large
// parameter cannot overflow.
int TwipsToPixels(int Twips) { return Clamp((std::int64_t(Twips) * 96 + (Twips >= 0 ? 720 : -720)) / 1440, -100000, 100000); }

struct TListDef {
  int Id = 0;
  TRVListInfo Info;  // marker indents come from FirstIndents
  // Grows in step with Info.Levels; WithMarkerIndents indexes both with the same number.
  std::vector<int> FirstIndents;  // twips, per level

  // The marker of each level sits at its left indent plus its first-line indent.
  TRVListInfo WithMarkerIndents() const {
    TRVListInfo info = Info;
    // A left indent of 48 pixels with a first-line indent of -360 twips, or -24 pixels, puts the
    // marker at 24. The marker never goes left of the paragraph's edge.
    for (std::size_t l = 0; l < info.Levels.size(); ++l)
      info.Levels[l].MarkerIndent = std::max(0, info.Levels[l].LeftIndent + TwipsToPixels(FirstIndents[l]));
    return info;
  }
};

// Which border the next \brdrw, \brdrcf or \brdrnone speaks of, because those words do not name
// one themselves.
enum class TBorderTarget : std::uint8_t { None, Paragraph, CellLeft, CellTop, CellRight, CellBottom, Row };

std::uint8_t CellBorderBit(TBorderTarget Target) {
  switch (Target) {
    case TBorderTarget::CellLeft: return rvbLeft;
    case TBorderTarget::CellTop: return rvbTop;
    case TBorderTarget::CellRight: return rvbRight;
    case TBorderTarget::CellBottom: return rvbBottom;
    default: return 0;
  }
}


// The memory of a paragraph's runs, kept by the thread from one reading to the next:
// growing it anew for each of many small documents is much of reading them. A reading
// takes it and gives it back empty; one that grew it past kKeptRuns keeps it to itself.
constexpr std::size_t kKeptRuns = 256;
std::vector<TRVItem>& KeptRunsMemory() {
  // One vector per thread, so readings on different threads never share it. A reader that finds it
  // already taken starts with an empty vector and works the same.
  thread_local std::vector<TRVItem> runs;
  return runs;
}

// Serves one reading: the constructor binds the input, the sheet and the document, Read runs once,
// and the counters can be asked afterwards. The sheet and the document are held by reference and
// must outlive the reader.
class TRTFReader {
public:
  // Reads into Document, which starts empty.
  TRTFReader(std::span<const std::uint8_t> Data, TRVStyle& Style, TRVDocument& Document)
      : FTokens(Data), FStyle(Style), FTextFinder(Style.TextStyles), FParaFinder(Style.ParaStyles), FListFinder(Style.ListStyles),
        FRuns(std::exchange(KeptRunsMemory(), {})), FDocument(Document) {}
  ~TRTFReader() {
    // Clearing destroys the items but keeps the capacity, which is all the next reading wants.
    FRuns.clear();
    if (FRuns.capacity() <= kKeptRuns) KeptRunsMemory() = std::move(FRuns);
  }
  TRTFReader(const TRTFReader&) = delete;
  TRTFReader& operator=(const TRTFReader&) = delete;

  bool Read();
  std::int64_t TokenCount() const { return FTokens.TokenCount(); }
  std::size_t Position() const { return FTokens.Position(); }

private:
  bool Word(const TRTFToken& Token);
  void Symbol(char C);
  void TextFrom(std::span<const std::uint8_t> First);
  void Text(std::span<const std::uint8_t> Bytes);
  void Character(char16_t C);
  void AddText(std::u16string_view Text);
  void GroupEnd();

  // Destinations
  void FontTableText(std::span<const std::uint8_t> Bytes);
  void ColorTableText(std::span<const std::uint8_t> Bytes);
  void StyleSheetText(std::span<const std::uint8_t> Bytes);
  void PictureText(std::span<const std::uint8_t> Bytes);
  void EndPicture();
  void EndFieldInstruction();

  // Document
  const CodePage& CurrentPage() const;
  int TextStyle();
  int FindTextStyle();
  void AddItem(TRVItem Item);
  void EndParagraph(bool InCell);
  void EndCell();
  void FlushTable();
  TRVItem ListMarker(const TParaFormat& Para);
  TColor ColorAt(int Index, TColor Automatic) const;

  TState& State() { return FStack.back(); }
  const TState& State() const { return FStack.back(); }

  TRTFTokenizer FTokens;
  TRVStyle& FStyle;
  TRTFStyleFinder<TFontInfo> FTextFinder;
  TRTFStyleFinder<TParaInfo> FParaFinder;
  TRTFStyleFinder<TRVListInfo> FListFinder;
  std::vector<TState> FStack;
  // Set by \* and used up by the next control word, which hides its group if the reader does not
  // know it.
  bool FIgnorable = false;
  int FSkip = 0;  // characters still to skip after \u

  const CodePage* FDocumentPage = PageOf(1252);
  int FDefaultFont = 0;
  std::map<int, TFontDef> FFonts;
  // The number under which the font being built will be stored; FFontBuilt collects its name,
  // character set and page until then.
  int FFontNo = 0;
  TFontDef FFontBuilt;
  std::vector<TColor> FColors;
  // Parts of the colour being read; -1 means not given, and three of them mark an automatic
  // colour.
  int FRed = -1, FGreen = -1, FBlue = -1;
  // Paragraph styles are stored under their own number and character styles under -1 minus it, so
  // \s1 (key 1) and \cs1 (key -2) stay apart.
  std::map<int, std::pair<TCharFormat, TParaFormat>> FStyleDefs;
  int FStyleDefNo = 0;

  std::vector<TListDef> FLists;
  std::map<int, int> FOverrides;  // \ls number -> list id
  int FOverrideListId = 0;
  // Remembers the result per \ls number, including -1 for an override that leads to no list, so
  // the search runs once for each.
  std::map<int, int> FListStyleOfOverride;
  std::map<int, int> FPnListStyle;  // by marker type and level

  std::u16string FFieldInstruction;
  std::vector<std::u16string> FLinks;

  TRTFPictureInfo FPicture;
  std::vector<std::uint8_t> FPictureBytes;
  // The first hexadecimal digit of a byte whose second has not arrived, or -1. It is a member
  // because a byte's two digits may come in different tokens.
  int FPictureNibble = -1;
  // Set by anything that cannot belong to hexadecimal data; EndPicture then drops the whole
  // picture.
  bool FPictureBad = false;
  // The stack depth of the group that holds \pict. Groups nested in it also have the Picture
  // destination, and only the closing of this depth ends the picture.
  std::size_t FPictureDepth = 0;

  // Stays in force from one row to the next until \trowd clears it, so a row without its own
  // definition uses the last one.
  TRTFRowDef FRowDef;
  TRTFCellDef FCellDef;
  TBorderTarget FBorderTarget = TBorderTarget::None;
  TRTFTableBuilder FTable;
  // The paragraphs of the cell being read, handed to FTable by EndCell.
  TRVDocument FCell;

  TCharFormat FLastChar;  // the formatting TextStyle found FLastStyle for
  int FLastLink = -1;
  // -1 when nothing is remembered. A change to the fonts, the colours or the document's page must
  // reset it, because the same TCharFormat would then mean another style.
  int FLastStyle = -1;

  std::vector<std::uint8_t> FTextBytes;  // of the tokens TextFrom joins
  std::u16string FWideText;               // Text's characters

  std::vector<TRVItem> FRuns;  // of the current paragraph
  bool FPageBreak = false;      // the next paragraph starts a page
  TRVDocument& FDocument;
};

bool TRTFReader::Read() {
  TRTFToken token = FTokens.Next();
  // The input has to open with a group whose first word is rtf; anything else is refused before a
  // state is pushed.
  if (token.Kind != TRTFTokenKind::GroupStart) return false;
  token = FTokens.Next();
  if (token.Kind != TRTFTokenKind::Word || token.Word != "rtf") return false;
  FStack.emplace_back();
  while (true) {
    // Words are handled at the top of the loop, so the \rtf read above goes through the same code
    // as those that follow.
    if (token.Kind == TRTFTokenKind::Word) {
      if (!Word(token)) return false;
    }
    token = FTokens.Next();
    switch (token.Kind) {
      case TRTFTokenKind::End:
      // Input that ends before its outermost group closes is refused as a whole, just as damaged
      // input is.
      case TRTFTokenKind::Damaged: return false;
      case TRTFTokenKind::GroupStart:
        FSkip = 0;
        FStack.push_back(FStack.back());
        // After the push the parent is the second state from the top.
        if (FStack[FStack.size() - 2].Dest == TDest::StyleSheet) {
          // Each style of the sheet starts from plain text and paragraph.
          State().Char = TCharFormat{};
          State().Para = TParaFormat{};
          // A definition without \s or \cs is taken as paragraph style 0.
          FStyleDefNo = 0;
        }
        break;
      case TRTFTokenKind::GroupEnd:
        FSkip = 0;
        if (FStack.size() == 1) {  // the document ends; what follows is ignored
          // The last paragraph may have no \par of its own. If it stands outside a table,
          // EndParagraph puts the waiting table before it; the call below serves documents that
          // end with a table.
          if (!FRuns.empty()) EndParagraph(false);
          FlushTable();
          return true;
        }
        GroupEnd();
        break;
      case TRTFTokenKind::Word: break;
      case TRTFTokenKind::Symbol:
        // A control symbol counts as one fallback character, like a control word or a hexadecimal
        // byte.
        if (FSkip > 0) --FSkip;
        else Symbol(token.Word[0]);
        break;
      case TRTFTokenKind::HexByte:
        if (FSkip > 0) --FSkip;
        else if (State().Dest == TDest::Picture) FPictureBad = true;
        else TextFrom(std::span<const std::uint8_t>(&token.Byte, 1));
        break;
      case TRTFTokenKind::Text: {
        // A token can be partly fallback: with one character to skip, \"?abc\" leaves \"abc\".
        std::size_t skipped = std::min<std::size_t>(std::size_t(FSkip), token.Bytes.size());
        FSkip -= int(skipped);
        TextFrom(token.Bytes.subspan(skipped));
        break;
      }
      case TRTFTokenKind::Binary:
        // Binary data counts as a single fallback character, whatever its length.
        if (FSkip > 0) --FSkip;
        else if (State().Dest == TDest::Picture) FPictureBytes.insert(FPictureBytes.end(), token.Bytes.begin(), token.Bytes.end());
        break;
    }
  }
}

void TRTFReader::GroupEnd() {
  // Copied because the pop destroys it. From here on State() is the parent group, which has to
  // exist: Read handles the outermost group itself.
  const TState closed = FStack.back();
  FStack.pop_back();
  FIgnorable = false;
  // The size after the pop plus one is the depth of the group just closed, so inner groups of a
  // picture do not end it early.
  if (closed.Dest == TDest::Picture && FStack.size() + 1 == FPictureDepth) EndPicture();
  // Nested groups inside the instruction inherit its destination; only the outermost one hands the
  // collected text on.
  if (closed.Dest == TDest::FieldInstruction && State().Dest != TDest::FieldInstruction) EndFieldInstruction();
  if (closed.Dest == TDest::PN && State().Dest != TDest::PN) {
    // \pn sits in a group of its own but describes the paragraph around it, so its kind and level
    // are copied out before they are lost.
    State().Para.Pn = closed.Para.Pn;
    State().Para.ListLevel = closed.Para.ListLevel;
  }
  // Keeps a last font whose name was not closed by a semicolon.
  if (closed.Dest == TDest::FontTable && State().Dest != TDest::FontTable && !FFontBuilt.RawName.empty()) {
    FFonts[FFontNo] = FFontBuilt, FLastStyle = -1;
    FFontBuilt = {};
  }
}

bool TRTFReader::Word(const TRTFToken& Token) {
  if (FSkip > 0) {
    --FSkip;
    return true;
  }
  // The reference stays valid through the whole method because nothing called from here pushes or
  // pops a state.
  TState& state = State();
  const TWord word = WordOf(Token.Word);
  const int param = Token.Param;
  // Switches such as \b are on without a parameter or with any but 0: \b and \b1 set bold, \b0
  // clears it.
  const bool on = !Token.HasParam || param != 0;
  // Read and cleared at once, so \* reaches only the word directly after it.
  const bool ignorable = std::exchange(FIgnorable, false);
  if (state.Dest == TDest::Skip) return true;
  if (IsSkippedDestination(word)) {
    // Changes only the current group's state; the text after its closing brace is read as before.
    state.Dest = TDest::Skip;
    return true;
  }
  TCharFormat& ch = state.Char;
  TParaFormat& para = state.Para;
  auto setStyleBit = [&](TFontStyles bit) { ch.Style = on ? (ch.Style | bit) : (ch.Style & ~bit); };
  switch (word) {
    case TWord::rtf: break;
    case TWord::ansicpg:
      // The page decides how font names are decoded and whether a font gets the default character
      // set, so the remembered style has to go.
      if (const CodePage* page = PageOf(unsigned(std::max(param, 0)))) FDocumentPage = page, FLastStyle = -1;
      break;
    // Also applied to the current group, for text that comes before any \f or \plain.
    case TWord::deff: FDefaultFont = param; ch.Font = param; break;
    case TWord::fonttbl: state.Dest = TDest::FontTable; break;
    case TWord::f:
      if (state.Dest == TDest::FontTable) {
        // The next \f also closes a font whose name had no semicolon. Fonts without a name are not
        // stored this way.
        if (!FFontBuilt.RawName.empty()) FFonts[FFontNo] = FFontBuilt, FLastStyle = -1;
        FFontBuilt = {};
        FFontNo = param;
      } else {
        ch.Font = param;
      }
      break;
    case TWord::fcharset:
      if (state.Dest == TDest::FontTable) {
        FFontBuilt.CharSet = Clamp(param, 0, 255);
        if (unsigned number = CodePageOfCharSet(param)) FFontBuilt.Page = PageOf(number);
      }
      break;
    case TWord::cpg:
      if (state.Dest == TDest::FontTable) {
        if (const CodePage* page = PageOf(unsigned(std::max(param, 0)))) FFontBuilt.Page = page;
      }
      break;
    case TWord::colortbl: state.Dest = TDest::ColorTable; break;
    case TWord::red: FRed = Clamp(param, 0, 255); break;
    case TWord::green: FGreen = Clamp(param, 0, 255); break;
    case TWord::blue: FBlue = Clamp(param, 0, 255); break;
    case TWord::stylesheet: state.Dest = TDest::StyleSheet; break;
    case TWord::s:
      if (state.Dest == TDest::StyleSheet) {
        FStyleDefNo = param;
      } else if (auto found = FStyleDefs.find(param); found != FStyleDefs.end()) {
        // The paragraph part is merged with what the paragraph has already set, while the
        // character formatting below is replaced whole.
        TakeStyleParagraph(found->second.second, para);
        ch = found->second.first;
      }
      break;
    case TWord::cs:
      // \cs5 becomes key -6. The upper limit on the parameter keeps the subtraction within an int.
      if (state.Dest == TDest::StyleSheet) FStyleDefNo = -1 - Clamp(param, 0, INT32_MAX - 1);
      else if (auto found = FStyleDefs.find(-1 - Clamp(param, 0, INT32_MAX - 1)); found != FStyleDefs.end()) ch = found->second.first;
      break;
    // Goes back to the document's default font rather than to -1, which would name none.
    case TWord::plain: ch = TCharFormat{}; ch.Font = FDefaultFont; break;
    case TWord::b: setStyleBit(fsBold); break;
    case TWord::i: setStyleBit(fsItalic); break;
    case TWord::ul: case TWord::uld: case TWord::uldb: case TWord::ulw: case TWord::ulth: case TWord::uldash:
    case TWord::ulwave: setStyleBit(fsUnderline); break;
    case TWord::ulnone: ch.Style &= ~fsUnderline; break;
    case TWord::strike: case TWord::striked: setStyleBit(fsStrikeOut); break;
    case TWord::fs: ch.HalfPoints = Clamp(param, 2, 2 * MaxShownFontSize); break;
    case TWord::cf: ch.Color = param; break;
    case TWord::cb: case TWord::highlight: case TWord::chcbpat: ch.Back = param; break;
    case TWord::super: ch.Script = TRVSubSuperScriptType::rvsssSuperScript; break;
    case TWord::sub: ch.Script = TRVSubSuperScriptType::rvsssSubscript; break;
    case TWord::nosupersub: ch.Script = TRVSubSuperScriptType::rvsssNormal; break;
    // Forgetting the border target keeps a later \brdrw from changing a border of the paragraph
    // before.
    case TWord::pard: para = TParaFormat{}; FBorderTarget = TBorderTarget::None; break;
    case TWord::ql: para.Align = TRVAlignment::rvaLeft; break;
    case TWord::qr: para.Align = TRVAlignment::rvaRight; break;
    case TWord::qc: para.Align = TRVAlignment::rvaCenter; break;
    case TWord::qj: para.Align = TRVAlignment::rvaJustify; break;
    case TWord::fi:
      // Inside the list table the indents describe the level opened last, not a paragraph.
      // FirstIndents is filled together with Levels, so back() has an element here.
      if (state.Dest == TDest::ListTable && !FLists.empty() && !FLists.back().Info.Levels.empty())
        FLists.back().FirstIndents.back() = param;
      else para.FirstIndent = param;
      break;
    case TWord::li:
      if (state.Dest == TDest::ListTable && !FLists.empty() && !FLists.back().Info.Levels.empty())
        FLists.back().Info.Levels.back().LeftIndent = Clamp(TwipsToPixels(param), 0, 10000);
      else para.LeftIndent = param;
      break;
    case TWord::ri: para.RightIndent = param; break;
    case TWord::sb: para.SpaceBefore = param; break;
    case TWord::sa: para.SpaceAfter = param; break;
    case TWord::sl: para.LineSpacing = param; break;
    case TWord::slmult: para.LineMultiple = on; break;
    case TWord::par:
      if (state.Dest == TDest::Body) EndParagraph(false);
      break;
    case TWord::line: Character(u'\u2028'); break;
    case TWord::tab: Character(u'\t'); break;
    case TWord::page:
      if (state.Dest == TDest::Body) {
        // The open paragraph is finished first, so its text stays before the break.
        if (!FRuns.empty()) EndParagraph(false);
        FPageBreak = true;
      }
      break;
    case TWord::pagebb: para.PageBreak = on; break;
    case TWord::u: {
      int code = Clamp(param, -32768, 65535);
      Character(char16_t(code < 0 ? code + 65536 : code));
      // Set after the character is added; the next characters are the substitute for readers
      // without Unicode.
      FSkip = state.UC;
      break;
    }
    case TWord::uc: state.UC = Clamp(param, 0, 16); break;
    case TWord::field: break;
    case TWord::fldinst:
      state.Dest = TDest::FieldInstruction;
      FFieldInstruction.clear();
      break;
    case TWord::fldrslt: case TWord::shppict: case TWord::object: break;
    case TWord::pict:
      state.Dest = TDest::Picture;
      // A new picture has to start with nothing left over from the last one, above all no
      // half-read byte.
      FPicture = {};
      FPictureBytes.clear();
      FPictureNibble = -1;
      FPictureBad = false;
      FPictureDepth = FStack.size();
      break;
    case TWord::pngblip: FPicture.Kind = TRTFPictureKind::PNG; break;
    case TWord::jpegblip: FPicture.Kind = TRTFPictureKind::JPEG; break;
    case TWord::emfblip: FPicture.Kind = TRTFPictureKind::EMF; break;
    case TWord::wmetafile: FPicture.Kind = TRTFPictureKind::WMF; break;
    case TWord::dibitmap: FPicture.Kind = TRTFPictureKind::DIB; break;
    case TWord::wbitmap: FPicture.Kind = TRTFPictureKind::DDB; break;
    case TWord::picw: FPicture.Width = Clamp(param, 0, 1 << 20); break;
    case TWord::pich: FPicture.Height = Clamp(param, 0, 1 << 20); break;
    case TWord::picwgoal: FPicture.GoalWidth = Clamp(param, 0, 1 << 24); break;
    case TWord::pichgoal: FPicture.GoalHeight = Clamp(param, 0, 1 << 24); break;
    case TWord::picscalex: FPicture.ScaleX = Clamp(param, 1, 10000); break;
    case TWord::picscaley: FPicture.ScaleY = Clamp(param, 1, 10000); break;
    case TWord::wbmbitspixel: FPicture.BitsPerPixel = Clamp(param, 1, 32); break;
    case TWord::wbmwidthbytes: FPicture.WidthBytes = Clamp(param, 0, 1 << 24); break;
    case TWord::trowd: FRowDef = {}; FCellDef = {}; break;
    case TWord::cellx:
      // Merge, alignment and border words come before the \cellx that completes their cell. Beyond
      // the limit a cell is dropped, but its settings are still cleared so that they do not leak
      // into the next.
      if (FRowDef.Cells.size() < std::size_t(MaxRTFRowCells)) {
        FCellDef.Right = Clamp(param, 0, 1 << 24);
        FRowDef.Cells.push_back(FCellDef);
      }
      FCellDef = {};
      break;
    case TWord::intbl: para.InTable = true; break;
    case TWord::cell:
      if (state.Dest == TDest::Body) EndCell();
      break;
    case TWord::row:
      // Uses the row definition as it stands now, whether it was given before the cells or after
      // them.
      if (state.Dest == TDest::Body) FTable.EndRow(FRowDef);
      break;
    case TWord::clmgf: FCellDef.MergeFirst = true; break;
    case TWord::clmrg: FCellDef.Merged = true; break;
    case TWord::clvmgf: FCellDef.VMergeFirst = true; break;
    case TWord::clvmrg: FCellDef.VMerged = true; break;
    case TWord::clvertalt: FCellDef.VAlign = TRVCellVAlign::rvcTop; break;
    case TWord::clvertalc: FCellDef.VAlign = TRVCellVAlign::rvcMiddle; break;
    case TWord::clvertalb: FCellDef.VAlign = TRVCellVAlign::rvcBottom; break;
    // The border counts as present as soon as it is named; a following \brdrnone takes its bit
    // away again.
    case TWord::clbrdrl: FBorderTarget = TBorderTarget::CellLeft; FCellDef.Borders |= rvbLeft; break;
    case TWord::clbrdrt: FBorderTarget = TBorderTarget::CellTop; FCellDef.Borders |= rvbTop; break;
    case TWord::clbrdrr: FBorderTarget = TBorderTarget::CellRight; FCellDef.Borders |= rvbRight; break;
    case TWord::clbrdrb: FBorderTarget = TBorderTarget::CellBottom; FCellDef.Borders |= rvbBottom; break;
    case TWord::trbrdrl: case TWord::trbrdrt: case TWord::trbrdrr: case TWord::trbrdrb:
      FBorderTarget = TBorderTarget::Row;
      // 15 twips, one pixel, serve until \brdrw gives a width. The row has a single width for its
      // sides, so a value already set, 0 included, is kept.
      if (FRowDef.Border < 0) FRowDef.Border = 15;
      break;
    case TWord::trgaph: FRowDef.Gap = Clamp(param, 0, 1 << 20); break;
    case TWord::trspdl: FRowDef.Spacing = Clamp(param, 0, 1 << 20); break;
    case TWord::trwWidth: FRowDef.Width = Clamp(param, 0, 1 << 24); break;
    case TWord::brdrb: FBorderTarget = TBorderTarget::Paragraph; para.BottomBorder = 15; break;
    case TWord::brdrw:
      // Only paragraph and row borders keep a width; for a cell's border the word has no effect.
      if (FBorderTarget == TBorderTarget::Paragraph) para.BottomBorder = Clamp(param, 1, 1 << 16);
      else if (FBorderTarget == TBorderTarget::Row) FRowDef.Border = Clamp(param, 0, 1 << 16);
      break;
    case TWord::brdrcf:
      if (FBorderTarget == TBorderTarget::Paragraph) para.BorderColor = param;
      break;
    case TWord::brdrnone:
      if (FBorderTarget == TBorderTarget::Paragraph) para.BottomBorder = -1;
      else if (FBorderTarget == TBorderTarget::Row) FRowDef.Border = 0;
      else if (FBorderTarget != TBorderTarget::None) FCellDef.Borders &= std::uint8_t(~CellBorderBit(FBorderTarget));
      break;
    case TWord::ls: para.ListOverride = param; break;
    case TWord::ilvl: para.ListLevel = Clamp(param, 0, 8); break;
    case TWord::listtable: state.Dest = TDest::ListTable; break;
    case TWord::list:
      if (state.Dest == TDest::ListTable) FLists.emplace_back();
      break;
    case TWord::listlevel:
      // Nine levels at most, matching the 0 to 8 that \ilvl is held to.
      if (state.Dest == TDest::ListTable && !FLists.empty() && FLists.back().Info.Levels.size() < 9) {
        FLists.back().Info.Levels.emplace_back();
        FLists.back().FirstIndents.push_back(0);
      }
      break;
    case TWord::levelnfc: case TWord::levelnfcn:
      if (state.Dest == TDest::ListTable && !FLists.empty() && !FLists.back().Info.Levels.empty())
        FLists.back().Info.Levels.back().ListType = (param == 23 || param == 255) ? TRVListType::rvlstBullet : TRVListType::rvlstDecimal;
      break;
    case TWord::listid:
      if (state.Dest == TDest::ListTable && !FLists.empty()) FLists.back().Id = param;
      else if (state.Dest == TDest::ListOverrideTable) FOverrideListId = param;
      break;
    case TWord::listoverridetable: state.Dest = TDest::ListOverrideTable; break;
    case TWord::listoverride: FOverrideListId = 0; break;
    // Writes to the \pn group's own state, which GroupEnd copies to the paragraph. The level
    // starts at 0 and the kind as a number, and the words that follow may change both.
    case TWord::pn: state.Dest = TDest::PN; para.Pn = TPnType::Number; para.ListLevel = 0; break;
    case TWord::pnlvlblt: para.Pn = TPnType::Bullet; break;
    case TWord::pnlvlbody: para.Pn = TPnType::Number; break;
    // \pnlvl counts levels from 1 while ListLevel counts from 0, so \pnlvl1 gives 0.
    case TWord::pnlvl: para.Pn = TPnType::Number; para.ListLevel = Clamp(param - 1, 0, 8); break;
    case TWord::pnlvlcont: para.Pn = TPnType::None; break;
    // A table inside a cell is flattened to text, with a tab after each nested cell and a line
    // break after each nested row.
    case TWord::nestcell: Character(u'\t'); break;
    case TWord::nestrow: Character(u'\u2028'); break;
    case TWord::emdash: Character(u'\u2014'); break;
    case TWord::endash: Character(u'\u2013'); break;
    case TWord::bullet: Character(u'\u2022'); break;
    case TWord::lquote: Character(u'\u2018'); break;
    case TWord::rquote: Character(u'\u2019'); break;
    case TWord::ldblquote: Character(u'\u201C'); break;
    case TWord::rdblquote: Character(u'\u201D'); break;
    case TWord::emspace: Character(u'\u2003'); break;
    case TWord::enspace: Character(u'\u2002'); break;
    default:
      // An unknown word hides its group only after \*. Without it the word is ignored and the
      // group's text is still read.
      if (ignorable) state.Dest = TDest::Skip;
      break;
  }
  // In the override table \ls ends an entry, tying its number to the \listid read before it.
  // ListMarker follows this link from paragraph to list.
  if (word == TWord::ls && state.Dest == TDest::ListOverrideTable) FOverrides[param] = FOverrideListId;
  return true;
}

void TRTFReader::Symbol(char C) {
  switch (C) {
    // Escaped characters go through Text rather than Character, so they also reach destinations
    // such as a font name.
    case '\\': case '{': case '}': {
      const std::uint8_t byte = std::uint8_t(C);
      Text(std::span<const std::uint8_t>(&byte, 1));
      break;
    }
    case '~': Character(u'\u00A0'); break;
    case '_': Character(u'\u2011'); break;
    case '*': FIgnorable = true; break;
    default: break;  // optional hyphen, index entries and the like
  }
}

const CodePage& TRTFReader::CurrentPage() const {
  // The page of the current font comes first, then the document's. An unknown font number, or a
  // font without a page, falls through.
  auto found = FFonts.find(State().Char.Font);
  if (found != FFonts.end() && found->second.Page) return *found->second.Page;
  return FDocumentPage ? *FDocumentPage : CodePage::Cyrillic();
}

// Text and hexadecimal bytes that follow each other share their group and its
// formatting: each destination takes them byte by byte, so they are handed over in one
// piece (a Cyrillic word in RTF is a hexadecimal byte per letter). Bytes still to be
// skipped after \u, and the hexadecimal digits of a picture, are taken token by token.
void TRTFReader::TextFrom(std::span<const std::uint8_t> First) {
  if (FSkip > 0 || State().Dest == TDest::Picture) {
    Text(First);
    return;
  }
  FTextBytes.assign(First.begin(), First.end());
  FTokens.TakeText(FTextBytes);
  Text(FTextBytes);
}

void TRTFReader::Text(std::span<const std::uint8_t> Bytes) {
  switch (State().Dest) {
    case TDest::FontTable: FontTableText(Bytes); return;
    case TDest::ColorTable: ColorTableText(Bytes); return;
    case TDest::StyleSheet: StyleSheetText(Bytes); return;
    case TDest::Picture: PictureText(Bytes); return;
    case TDest::Body:
    case TDest::FieldInstruction: {
      const CodePage& page = CurrentPage();
      // The pages are single-byte, so each byte gives exactly one UTF-16 unit and both lengths
      // agree.
      FWideText.resize(Bytes.size());
      for (std::size_t i = 0; i < Bytes.size(); ++i)
        FWideText[i] = Bytes[i] < 0x80 ? char16_t(Bytes[i]) : page.ToWide(Bytes[i]);
      AddText(FWideText);
      return;
    }
    default: return;
  }
}

void TRTFReader::Character(char16_t C) { AddText(std::u16string_view(&C, 1)); }

void TRTFReader::AddText(std::u16string_view Text) {
  TState& state = State();
  if (state.Dest == TDest::FieldInstruction) {
    FFieldInstruction += Text;
    return;
  }
  // In the other destinations characters that came as control words are dropped, since those take
  // their text as bytes through Text.
  if (state.Dest != TDest::Body) return;
  // Control characters carry nothing; most text has none, and is taken as it is.
  const auto carriesNothing = [](char16_t c) { return c < 0x20 && c != u'\t'; };
  // Declared outside the block below because Text is then pointed at it and is used until the end
  // of the method.
  std::u16string kept;
  if (std::any_of(Text.begin(), Text.end(), carriesNothing)) {
    kept = Text;
    std::erase_if(kept, carriesNothing);
    Text = kept;
  }
  if (Text.empty()) return;
  const int style = TextStyle();
  static const std::u16string noTag;
  const std::u16string& tag = state.Link >= 0 ? FLinks[std::size_t(state.Link)] : noTag;
  // Text arrives in many small pieces; a piece with the style and link of the last run extends
  // that run, so an item is added only where something changes.
  if (!FRuns.empty() && FRuns.back().Kind == TRVItemKind::Text && FRuns.back().StyleNo == style && FRuns.back().Tag == tag) {
    FRuns.back().Text += Text;
    return;
  }
  TRVItem item = TRVItem::MakeText(style, std::u16string(Text), 0, false);
  item.Tag = tag;
  FRuns.push_back(std::move(item));
}

void TRTFReader::FontTableText(std::span<const std::uint8_t> Bytes) {
  for (std::uint8_t b : Bytes) {
    // The semicolon ends a font's name and stores it under the number its \f gave.
    if (b == ';') {
      FFonts[FFontNo] = FFontBuilt, FLastStyle = -1;
      FFontBuilt = {};
    } else if (FFontBuilt.RawName.size() < 256) {
      FFontBuilt.RawName += char(b);
    }
  }
}

void TRTFReader::ColorTableText(std::span<const std::uint8_t> Bytes) {
  for (std::uint8_t b : Bytes) {
    // The red, green and blue parts arrive as control words; in the text only the semicolon that
    // ends an entry matters.
    if (b != ';') continue;
    FLastStyle = -1;
    // Red goes into the lowest byte: parts 255, 128 and 0 give 255 + 128 * 256 = 33023. An entry
    // without parts becomes clNone, which ColorAt reads as automatic.
    FColors.push_back(FRed < 0 && FGreen < 0 && FBlue < 0 ? clNone
                                                         : std::max(FRed, 0) | (std::max(FGreen, 0) << 8) | (std::max(FBlue, 0) << 16));
    FRed = FGreen = FBlue = -1;
  }
}

void TRTFReader::StyleSheetText(std::span<const std::uint8_t> Bytes) {
  // The semicolon ends the style's name. The style's control words come before it, so the state
  // now holds the complete formatting.
  if (std::find(Bytes.begin(), Bytes.end(), ';') != Bytes.end()) FStyleDefs[FStyleDefNo] = {State().Char, State().Para};
}

void TRTFReader::PictureText(std::span<const std::uint8_t> Bytes) {
  for (std::uint8_t b : Bytes) {
    int value = (b >= '0' && b <= '9') ? b - '0' : (b >= 'a' && b <= 'f') ? b - 'a' + 10 : (b >= 'A' && b <= 'F') ? b - 'A' + 10 : -1;
    if (value < 0) {
      // Blanks may stand between the digits; any other character that is not a digit spoils the
      // picture.
      if (b != ' ' && b != '\t') FPictureBad = true;
      continue;
    }
    // Digits pair up with the high half first: 4 and then D give 4 * 16 + 13 = 77.
    if (FPictureNibble < 0) {
      FPictureNibble = value;
    } else {
      FPictureBytes.push_back(std::uint8_t(FPictureNibble * 16 + value));
      FPictureNibble = -1;
    }
  }
}

void TRTFReader::EndPicture() {
  FPictureDepth = 0;
  // The picture's group is already popped, so State() is the group around it. The picture is kept
  // only where text would be shown.
  if (FPictureBad || FStack.empty() || State().Dest != TDest::Body) return;
  std::shared_ptr<const TGraphic> graphic = MakeRTFGraphic(FPicture, std::move(FPictureBytes));
  // The vector was moved from, so it is put back to a known empty state.
  FPictureBytes = {};
  if (!graphic) return;
  TRVItem item;
  item.Kind = State().Link >= 0 ? TRVItemKind::HotPicture : TRVItemKind::Picture;
  if (State().Link >= 0) item.Tag = FLinks[std::size_t(State().Link)];
  item.NewParagraph = false;
  // Has to come before the move below, which leaves graphic null.
  RTFDisplaySize(FPicture, *graphic, item.Picture.ImageWidth, item.Picture.ImageHeight);
  item.Picture.Graphic = std::move(graphic);
  FRuns.push_back(std::move(item));
}

// HYPERLINK "target" [\l "anchor"]: the target (with "#anchor") becomes the link of the
// field's result.
void TRTFReader::EndFieldInstruction() {
  std::vector<std::u16string> words;
  const std::u16string& text = FFieldInstruction;
  for (std::size_t i = 0; i < text.size();) {
    if (text[i] == u' ' || text[i] == u'\t') {
      ++i;
      continue;
    }
    std::u16string word;
    if (text[i] == u'"') {
      // Within quotes blanks belong to the word, and a backslash takes the next character
      // literally, so a doubled backslash gives one.
      for (++i; i < text.size() && text[i] != u'"'; ++i) {
        if (text[i] == u'\\' && i + 1 < text.size()) ++i;
        word += text[i];
      }
      ++i;
    } else {
      for (; i < text.size() && text[i] != u' ' && text[i] != u'\t'; ++i) word += text[i];
    }
    words.push_back(std::move(word));
  }
  if (words.empty() || words[0] != u"HYPERLINK") return;
  std::u16string target;
  for (std::size_t i = 1; i < words.size(); ++i) {
    // HYPERLINK \"a.htm\" \l \"top\" gives a.htm#top, and \l \"top\" alone gives #top. Other
    // switches are passed over.
    if (words[i] == u"\\l" && i + 1 < words.size()) target += u"#" + words[++i];
    else if (!words[i].empty() && words[i][0] != u'\\' && target.empty()) target = words[i];
  }
  if (target.empty()) return;
  FLinks.push_back(std::move(target));
  // The link is set on the group around the instruction, normally the field's. A result group
  // opened later copies it, and it ends when the field closes.
  State().Link = int(FLinks.size()) - 1;
}

TColor TRTFReader::ColorAt(int Index, TColor Automatic) const {
  // Entry 0, numbers outside the table and entries without parts all mean automatic. The caller
  // says what that is: black for text, none for backgrounds.
  if (Index <= 0 || std::size_t(Index) >= FColors.size() || FColors[std::size_t(Index)] == clNone) return Automatic;
  return FColors[std::size_t(Index)];
}

int TRTFReader::TextStyle() {
  const TState& state = State();
  // Runs of characters share their formatting: the style found last serves again.
  if (FLastStyle >= 0 && state.Char == FLastChar && state.Link == FLastLink) return FLastStyle;
  // The character format and link are the whole key; the sources of fonts and colours reset
  // FLastStyle when they change.
  FLastChar = state.Char;
  FLastLink = state.Link;
  FLastStyle = FindTextStyle();
  return FLastStyle;
}

int TRTFReader::FindTextStyle() {
  const TState& state = State();
  TFontInfo font;
  if (auto found = FFonts.find(state.Char.Font); found != FFonts.end()) {
    const TFontDef& def = found->second;
    // Works on a copy, so the stored bytes stay as read while trailing blanks are cut off and the
    // name is decoded.
    std::string name = def.RawName;
    while (!name.empty() && name.back() == ' ') name.pop_back();
    if (!name.empty()) font.FontName = (def.Page ? *def.Page : FDocumentPage ? *FDocumentPage : CodePage::Cyrillic()).ToWide(name);
    // A font in the document's own page has the default character set.
    font.CharSet = def.Page && def.Page == FDocumentPage ? DefaultCharSet : std::uint8_t(def.CharSet);
  }
  // Odd half-points round up: \fs21 becomes 11 points.
  font.Size = Clamp((state.Char.HalfPoints + 1) / 2, MinShownFontSize, MaxShownFontSize);
  font.Color = ColorAt(state.Char.Color, clBlack);
  font.BackColor = ColorAt(state.Char.Back, clNone);
  font.Style = state.Char.Style;
  font.SubSuperScriptType = state.Char.Script;
  // Part of the style, so linked text does not share an entry with plain text that otherwise looks
  // the same.
  font.Jump = state.Link >= 0;
  return FTextFinder.FindOrAdd(font);
}

TRVItem TRTFReader::ListMarker(const TParaFormat& Para) {
  int listStyle = -1;
  // Two sources are tried: \ls, which leads through its override to a list of the list table, and
  // then the older \pn settings if that gave no style.
  if (Para.ListOverride > 0) {
    auto known = FListStyleOfOverride.find(Para.ListOverride);
    if (known != FListStyleOfOverride.end()) {
      listStyle = known->second;
    } else if (auto over = FOverrides.find(Para.ListOverride); over != FOverrides.end()) {
      auto list = std::find_if(FLists.begin(), FLists.end(), [&](const TListDef& l) { return l.Id == over->second; });
      if (list != FLists.end() && !list->Info.Levels.empty()) listStyle = FListFinder.FindOrAdd(list->WithMarkerIndents());
      // Stored even when still -1, so a failed lookup is not repeated.
      FListStyleOfOverride[Para.ListOverride] = listStyle;
    }
  }
  int level = Para.ListLevel;
  if (listStyle < 0 && Para.Pn != TPnType::None) {
    TRVListInfo info;
    // Enough levels to make the paragraph's level a valid index: level 2 needs three, all of the
    // same kind.
    info.Levels.resize(std::size_t(level) + 1);
    for (TRVListLevel& l : info.Levels) l.ListType = Para.Pn == TPnType::Bullet ? TRVListType::rvlstBullet : TRVListType::rvlstDecimal;
    listStyle = FListFinder.FindOrAdd(info);
  }
  TRVItem marker;
  // The caller checks Kind, so an item left at its defaults means that the paragraph has no
  // marker.
  if (listStyle < 0) return marker;
  marker.Kind = TRVItemKind::ListMarker;
  marker.Marker.ListNo = listStyle;
  // A level deeper than the list has falls back to its last one: level 3 in a list of one level
  // gives 0.
  marker.Marker.Level = std::min(level, int(FStyle.ListStyles[listStyle].Levels.size()) - 1);
  return marker;
}

void TRTFReader::EndParagraph(bool InCell) {
  const TParaFormat& para = State().Para;
  const bool inTable = InCell || para.InTable;
  // Waiting rows have to reach the document before this paragraph, or the table would end up after
  // the text that follows it.
  if (!inTable) FlushTable();
  TParaInfo info;
  info.Alignment = para.Align;
  info.FirstIndent = TwipsToPixels(para.FirstIndent);
  info.LeftIndent = TwipsToPixels(para.LeftIndent);
  info.RightIndent = TwipsToPixels(para.RightIndent);
  info.SpaceBefore = TwipsToPixels(para.SpaceBefore);
  info.SpaceAfter = TwipsToPixels(para.SpaceAfter);
  // 240 is single spacing, so 360 with \slmult1 gives 360 * 100 / 240 = 150 percent. Spacing given
  // as a height is taken as 100.
  info.LineSpacing = para.LineMultiple && para.LineSpacing > 0 ? Clamp(std::int64_t(para.LineSpacing) * 100 / 240, 10, 1000) : 100;
  const int paraNo = FParaFinder.FindOrAdd(info);

  // The paragraph's items go straight to the end of the document they belong to.
  std::vector<TRVItem>& items = (inTable ? FCell : FDocument).Items;
  const std::size_t first = items.size();
  TRVItem marker = ListMarker(para);
  if (marker.Kind == TRVItemKind::ListMarker) items.push_back(std::move(marker));
  // An empty paragraph with a bottom border and no marker becomes a horizontal line. Widths round
  // to pixels of 15 twips: 30 gives (30 + 7) / 15 = 2.
  if (FRuns.empty() && items.size() == first && para.BottomBorder > 0) {
    TRVItem line;
    line.Kind = TRVItemKind::Line;
    line.Line.Width = Clamp((para.BottomBorder + 7) / 15, 1, 100);
    line.Line.Color = ColorAt(para.BorderColor, clNone);
    items.push_back(std::move(line));
  } else if (FRuns.empty()) {
    // An empty text item keeps a blank paragraph in the document; one that has only a marker gets
    // it as well.
    items.push_back(TRVItem::MakeText(TextStyle(), u"", paraNo));
  }
  for (TRVItem& run : FRuns) items.push_back(std::move(run));
  FRuns.clear();

  for (std::size_t i = first; i < items.size(); ++i) {
    TRVItem& item = items[i];
    item.ParaNo = paraNo;
    // Only the first item opens the paragraph. With a list that is the marker, and the text after
    // it continues the same paragraph.
    item.NewParagraph = i == first;
    item.PageBreakBefore = i == first && (para.PageBreak || FPageBreak) && !inTable;
    for (char16_t& c : item.Text)
      if (c >= 0xD800 && c <= 0xDFFF) {
        // Only whole surrogate pairs stay.
        std::size_t at = std::size_t(&c - item.Text.data());
        // A high half needs a low one directly after it and a low half a high one directly before.
        // A lone half becomes U+FFFD, since it is no valid character.
        bool high = c < 0xDC00;
        bool paired = high ? at + 1 < item.Text.size() && item.Text[at + 1] >= 0xDC00 && item.Text[at + 1] <= 0xDFFF
                           : at > 0 && item.Text[at - 1] >= 0xD800 && item.Text[at - 1] < 0xDC00;
        if (!paired) c = u'\uFFFD';
      }
  }
  // A paragraph in a cell cannot start a page, so it leaves a waiting break in place.
  if (!inTable) FPageBreak = false;
}

void TRTFReader::EndCell() {
  // An empty cell still gets one paragraph, so no cell is without items. A cell whose text already
  // ended with \par gets no extra blank one.
  if (!FRuns.empty() || FCell.Items.empty()) EndParagraph(true);
  FTable.EndCell(std::move(FCell));
  // The cell was moved from; the next one has to start empty.
  FCell = {};
}

void TRTFReader::FlushTable() {
  // Doing nothing without waiting rows lets EndParagraph call this before each paragraph outside a
  // table.
  if (FTable.Empty()) return;
  const int paraNo = FParaFinder.FindOrAdd(TParaInfo{});
  std::unique_ptr<TRVTable> table = FTable.Take(FRowDef, paraNo, TextStyle());
  if (!table) return;
  TRVItem item;
  item.Kind = TRVItemKind::Table;
  item.ParaNo = paraNo;
  item.PageBreakBefore = std::exchange(FPageBreak, false);
  item.Table = TRVTableHolder(std::move(table));
  FDocument.Items.push_back(std::move(item));
}

// The styles a reading adds to the sheet, taken back unless the reading keeps them: a
// refused input (or one that raised) leaves the sheet as it was.
class TSheetAdditions {
public:
  // Remembers how long the three style lists are. Cutting back to these counts is right only if a
  // reading adds at the end and removes nothing meanwhile.
  explicit TSheetAdditions(TRVStyle& Style)
      : FStyle(Style),
        FTextStyles(Style.TextStyles.Count()),
        FParaStyles(Style.ParaStyles.Count()),
        FListStyles(Style.ListStyles.Count()) {}
  ~TSheetAdditions() {
    // Runs on each way out, exceptions included, so anything but a call of Keep takes the added
    // styles back.
    if (FKept) return;
    FStyle.TextStyles.Shrink(FTextStyles);
    FStyle.ParaStyles.Shrink(FParaStyles);
    FStyle.ListStyles.Shrink(FListStyles);
  }
  TSheetAdditions(const TSheetAdditions&) = delete;
  TSheetAdditions& operator=(const TSheetAdditions&) = delete;

  void Keep() { FKept = true; }

private:
  TRVStyle& FStyle;
  int FTextStyles, FParaStyles, FListStyles;
  bool FKept = false;
};

}  // namespace

bool ReadRTF(std::span<const std::uint8_t> Data, TRVDocument& Document, TRVStyle& Style, TRTFReadWork* Work) {
  // Has to come before the reader, so that the counts are taken before a style can be added.
  TSheetAdditions additions(Style);
  // The items go straight into Document, whose memory a caller may keep from one
  // reading to the next: growing a vector of items anew for each of many small
  // documents is much of their reading.
  Document.Clear();
  TRTFReader reader(Data, Style, Document);
  const bool ok = reader.Read();
  // Filled for refused input too, so a caller sees how far the reading got.
  if (Work) {
    Work->Tokens = reader.TokenCount();
    Work->Bytes = std::int64_t(reader.Position());
  }
  if (!ok) {
    // A failed reading may have left finished paragraphs behind; the caller gets an empty document
    // instead of a part.
    Document.Clear();
    return false;
  }
  additions.Keep();
  return true;
}

bool LoadRTF(const std::string& FileName, TRVDocument& Document, TRVStyle& Style) {
  std::ifstream file(FileName, std::ios::binary);
  std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  // A file that did not open has its fail state without end of file and stops here. An empty one
  // goes on to ReadRTF, which refuses it.
  if (!file.good() && !file.eof()) {
    Document.Clear();
    return false;
  }
  return ReadRTF(bytes, Document, Style);
}

bool LoadRTFFromStream(TStream& Stream, TRVDocument& Document, TRVStyle& Style) {
  std::vector<std::uint8_t> bytes;
  std::uint8_t buffer[65536];
  // Short reads are fine, since only 0 or a negative count ends the loop. The bytes are gathered
  // first because ReadRTF needs its input in one piece.
  for (std::int32_t n; (n = Stream.Read(buffer, sizeof buffer)) > 0;) bytes.insert(bytes.end(), buffer, buffer + n);
  return ReadRTF(bytes, Document, Style);
}

}  // namespace plat
