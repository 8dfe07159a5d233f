/*
 * Converts between single-byte Windows text and UTF-16 through the tables of a CodePage.
 * Windows-1251 is built from constants here, while other pages are read byte by byte from an ICU
 * converter. One page is the engine page, which AnsiToWide and WideToAnsi use; it is chosen once
 * under a lock and then stays. SelectEngine must therefore run before the first use of Engine(),
 * which otherwise settles on Windows-1251.
 */
#include "platform/text/CodePage.h"

#include <unicode/ucnv.h>

#include <memory>
#include <map>
#include <mutex>
#include <string>

namespace plat {

namespace {

// Upper half (0x80..0xFF) of Windows-1251; 0x98 is undefined and keeps its C1 control.
constexpr std::array<char16_t, 128> kWindows1251 = {
    0x0402, 0x0403, 0x201A, 0x0453, 0x201E, 0x2026, 0x2020, 0x2021,
    0x20AC, 0x2030, 0x0409, 0x2039, 0x040A, 0x040C, 0x040B, 0x040F,
    0x0452, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x0098, 0x2122, 0x0459, 0x203A, 0x045A, 0x045C, 0x045B, 0x045F,
    0x00A0, 0x040E, 0x045E, 0x0408, 0x00A4, 0x0490, 0x00A6, 0x00A7,
    0x0401, 0x00A9, 0x0404, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x0407,
    0x00B0, 0x00B1, 0x0406, 0x0456, 0x0491, 0x00B5, 0x00B6, 0x00B7,
    0x0451, 0x2116, 0x0454, 0x00BB, 0x0458, 0x0405, 0x0455, 0x0457,
    0x0410, 0x0411, 0x0412, 0x0413, 0x0414, 0x0415, 0x0416, 0x0417,
    0x0418, 0x0419, 0x041A, 0x041B, 0x041C, 0x041D, 0x041E, 0x041F,
    0x0420, 0x0421, 0x0422, 0x0423, 0x0424, 0x0425, 0x0426, 0x0427,
    0x0428, 0x0429, 0x042A, 0x042B, 0x042C, 0x042D, 0x042E, 0x042F,
    0x0430, 0x0431, 0x0432, 0x0433, 0x0434, 0x0435, 0x0436, 0x0437,
    0x0438, 0x0439, 0x043A, 0x043B, 0x043C, 0x043D, 0x043E, 0x043F,
    0x0440, 0x0441, 0x0442, 0x0443, 0x0444, 0x0445, 0x0446, 0x0447,
    0x0448, 0x0449, 0x044A, 0x044B, 0x044C, 0x044D, 0x044E, 0x044F,
};

// Stands in for a character the page lacks, so converting to ANSI can lose text.
constexpr char kNoByte = '?';

}  // namespace

CodePage::CodePage(unsigned number, const std::array<char16_t, 128>& upperHalf) : FNumber(number) {
  for (unsigned b = 0; b < 128; ++b) FToWide[b] = static_cast<char16_t>(b);
  for (unsigned b = 0; b < 128; ++b) FToWide[128 + b] = upperHalf[b];
  // Bytes go in ascending order, so if two share a unit the higher one stays. Units past the end
  // of the reverse table are left to the scan in ToAnsi.
  for (unsigned b = 0; b < 256; ++b)
    if (FToWide[b] < FFromWide.size()) FFromWide[FToWide[b]] = static_cast<unsigned char>(b);
}

const CodePage& CodePage::Cyrillic() {
  static const CodePage page(1251, kWindows1251);
  return page;
}

namespace {

// The engine page: set by the first successful SelectEngine or by the first Engine().
struct EngineChoice {
  // Must be held to read or set Page.
  std::mutex Lock;
  const CodePage* Page = nullptr;
};

// A local static is built on first call, so the choice is ready even for callers that run during
// static initialization.
EngineChoice& Choice() {
  static EngineChoice choice;
  return choice;
}

}  // namespace

// Null when ICU does not know the page or the page is not single-byte; the caller owns the result.
const CodePage* CodePage::LoadWindowsPage(unsigned number) {
  UErrorCode status = U_ZERO_ERROR;
  const std::string name = "windows-" + std::to_string(number);
  std::unique_ptr<UConverter, decltype(&ucnv_close)> converter(ucnv_open(name.c_str(), &status), ucnv_close);
  if (U_FAILURE(status) || ucnv_getType(converter.get()) != UCNV_SBCS) return nullptr;
  // With the stop callback an undefined byte reports an error; ICU's default would put a
  // substitution character in its place.
  ucnv_setToUCallBack(converter.get(), UCNV_TO_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &status);

  std::array<char16_t, 128> upperHalf{};
  for (unsigned b = 0; b < 128; ++b) {
    const char byte = static_cast<char>(128 + b);
    UChar wide[2];
    // ICU calls do nothing when status already holds a failure, so one undefined byte would spoil
    // all later ones.
    status = U_ZERO_ERROR;
    const int32_t length = ucnv_toUChars(converter.get(), wide, 2, &byte, 1, &status);
    ucnv_reset(converter.get());
    // A byte without a single-unit mapping keeps its own value, as 0x98 does in the built-in
    // table: for b = 1 that is U+0081.
    upperHalf[b] = U_SUCCESS(status) && length == 1 ? wide[0] : static_cast<char16_t>(128 + b);
  }
  return new CodePage(number, upperHalf);  // kept for the life of the process
}

const CodePage* CodePage::Windows(unsigned number) {
  if (number == Cyrillic().Number()) return &Cyrillic();
  static std::mutex lock;
  static std::map<unsigned, std::unique_ptr<const CodePage>> loaded;
  std::lock_guard<std::mutex> guard(lock);
  auto [at, added] = loaded.try_emplace(number, nullptr);
  // A failed load stays in the map as null, so asking again for an unknown page does not open ICU
  // again. The map owns the pages, and their addresses stay valid as it grows.
  if (added) at->second.reset(LoadWindowsPage(number));
  return at->second.get();
}

bool CodePage::SelectEngine(unsigned number) {
  EngineChoice& choice = Choice();
  std::lock_guard<std::mutex> guard(choice.Lock);
  // Once a page is chosen, asking for the same number succeeds and asking for another fails: after
  // 1251, a request for 1252 returns false.
  if (choice.Page) return choice.Page->Number() == number;
  // A failed load leaves Page null, so a later call may still choose.
  choice.Page = number == Cyrillic().Number() ? &Cyrillic() : LoadWindowsPage(number);
  return choice.Page != nullptr;
}

const CodePage& CodePage::Engine() {
  // The static reference keeps later calls off the mutex. It cannot go stale, because a page once
  // set is not replaced.
  static const CodePage& page = [] () -> const CodePage& {
    EngineChoice& choice = Choice();
    std::lock_guard<std::mutex> guard(choice.Lock);
    if (!choice.Page) choice.Page = &Cyrillic();
    return *choice.Page;
  }();
  return page;
}

char CodePage::ToAnsi(char16_t c) const {
  if (c < FFromWide.size()) {
    unsigned char b = FFromWide[c];
    // Zero marks a unit without a byte, except for U+0000, whose byte really is zero.
    if (b != 0 || c == 0) return static_cast<char>(b);
    return kNoByte;
  }
  for (unsigned b = 128; b < 256; ++b)
    if (FToWide[b] == c) return static_cast<char>(b);
  return kNoByte;
}

std::u16string CodePage::ToWide(std::string_view ansi) const {
  std::u16string wide(ansi.size(), u'\0');
  for (size_t i = 0; i < ansi.size(); ++i) wide[i] = FToWide[static_cast<unsigned char>(ansi[i])];
  return wide;
}

std::string CodePage::ToAnsi(std::u16string_view wide) const {
  std::string ansi(wide.size(), '\0');
  // Each unit is converted by itself, so on Windows-1251 a surrogate pair becomes two question
  // marks.
  for (size_t i = 0; i < wide.size(); ++i) ansi[i] = ToAnsi(wide[i]);
  return ansi;
}

std::u16string AnsiToWide(std::string_view ansi) { return CodePage::Engine().ToWide(ansi); }

std::string WideToAnsi(std::u16string_view wide) { return CodePage::Engine().ToAnsi(wide); }

}  // namespace plat
