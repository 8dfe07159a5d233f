/*
 * Registers the book file type by writing files under the user's data folder and then running the
 * tools that index them. The desktop entry, the MIME package and the icon files refer to each
 * other only by name, so the names have to agree across them. A program path that the entry cannot
 * hold stops the work before anything is written; after that each step runs whether or not the one
 * before it succeeded.
 */
#include "app/startup/BookFileType.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <span>

#include <QByteArray>
#include <QDir>
#include <QProcess>
#include <QStandardPaths>

#include "app/startup/AppIcons.h"
#include "platform/os/ReplaceFile.h"

namespace larderix {

namespace {

constexpr int kToolTimeoutMs = 30000;

// A desktop entry holds UTF-8 text, one key a line: a path with a control character
// or with bytes that are no UTF-8 cannot be written into it as it is.
bool FitsIntoDesktopEntry(const std::string& Text) {
  const bool control = std::any_of(Text.begin(), Text.end(), [](char c) {
    const auto byte = static_cast<unsigned char>(c);
    return byte < 0x20 || byte == 0x7F;
  });
  // Bytes that are no UTF-8 turn into replacement characters on the way through QString, so the
  // text that comes back differs.
  return !control && QString::fromStdString(Text).toStdString() == Text;
}

std::string DataHome() {
  const char* dataHome = std::getenv("XDG_DATA_HOME");
  // The base directory rules ignore a relative value.
  if (dataHome && dataHome[0] == '/') return dataHome;
  const char* home = std::getenv("HOME");
  return std::string(home ? home : "") + "/.local/share";
}

// An icon name becomes a file name, so the slash has to go: "application/x-larderix-book" gives
// "application-x-larderix-book". The MIME package and the icon file both take the name from here.
std::string IconName() {
  std::string name = kBookMimeType;
  std::replace(name.begin(), name.end(), '/', '-');
  return name;
}

std::string DesktopEntry(const std::string& ProgramPath) {
  return "[Desktop Entry]\n"
         "Type=Application\n"
         "Name=Ларедикс\n"
         "Icon=" + std::string(kProgramIconName) + "\n"
         "Exec=" + DesktopExecValue(ProgramPath) + "\n"
         "MimeType=" + kBookMimeType + ";\n";
}

// The pattern is a star followed by Extension as given, so Extension must bring its own dot:
// ".abc" gives "*.abc".
std::string MimePackage(const std::string& Extension) {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
         "<mime-info xmlns=\"http://www.freedesktop.org/standards/shared-mime-info\">\n"
         "  <mime-type type=\"" + std::string(kBookMimeType) + "\">\n"
         "    <icon name=\"" + IconName() + "\"/>\n"
         "    <glob pattern=\"*" + Extension + "\"/>\n"
         "  </mime-type>\n"
         "</mime-info>\n";
}

void WriteFile(const std::string& Folder, const std::string& Name, std::span<const std::uint8_t> Bytes) {
  if (!QDir().mkpath(QString::fromStdString(Folder))) return;
  (void)plat::ReplaceFile(Folder + "/" + Name, Bytes);
}

// An icon of the user's hicolor theme, where desktops look an icon name up.
void WriteIcon(const std::string& DataHome, const std::string& Context, const std::string& Name, const QByteArray& Png) {
  const std::string size = std::to_string(kAppIconSize);
  WriteFile(DataHome + "/icons/hicolor/" + size + "x" + size + "/" + Context, Name + ".png",
            {reinterpret_cast<const std::uint8_t*>(Png.constData()), static_cast<size_t>(Png.size())});
}

void WriteTextFile(const std::string& Folder, const std::string& Name, const std::string& Text) {
  WriteFile(Folder, Name, {reinterpret_cast<const std::uint8_t*>(Text.data()), Text.size()});
}

void RunToolIfInstalled(const QString& Tool, const std::string& Folder) {
  const QString program = QStandardPaths::findExecutable(Tool);
  if (program.isEmpty()) return;
  QProcess process;
  process.start(program, {QString::fromStdString(Folder)});
  // A tool that hangs is killed after the timeout, and the second wait lets it end before the
  // QProcess is destroyed.
  if (!process.waitForFinished(kToolTimeoutMs)) process.kill(), process.waitForFinished();
}

}  // namespace

// Escapes in two passes, since a reader undoes the string value's escaping first and the quoting
// after it. For /a$b the first pass gives "/a\$b" and the second "/a\\$b"; a backslash in the path
// ends up as four, and 50% as 50%%.
std::string DesktopExecValue(const std::string& ProgramPath) {
  std::string quoted = "\"";
  for (char c : ProgramPath) {
    if (c == '"' || c == '`' || c == '$' || c == '\\') quoted += '\\';
    quoted += c;
  }
  quoted += '"';
  std::string value;
  for (char c : quoted) {
    if (c == '\\') value += '\\';  // the string value's own escaping
    if (c == '%') value += '%';    // a literal percent of the command line
    value += c;
  }
  return value + " %f";
}

void RegisterBookFileType(const std::string& Extension, const std::string& ProgramPath) {
  if (!FitsIntoDesktopEntry(ProgramPath)) return;
  const std::string dataHome = DataHome();
  WriteTextFile(dataHome + "/applications", "larderix.desktop", DesktopEntry(ProgramPath));
  WriteTextFile(dataHome + "/mime/packages", "larderix.xml", MimePackage(Extension));
  WriteIcon(dataHome, "mimetypes", IconName(), BookIconPng());
  WriteIcon(dataHome, "apps", kProgramIconName, ProgramIconPng());
  // The tools build their databases from the folders' contents, so they run after the files are in
  // place.
  RunToolIfInstalled("update-mime-database", dataHome + "/mime");
  RunToolIfInstalled("update-desktop-database", dataHome + "/applications");
}

}  // namespace larderix
