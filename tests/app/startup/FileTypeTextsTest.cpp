// Qt's file dialog names folders in Russian: Qt 6 asks the file icon provider's texts,
// which reach Qt's Russian translation through the file dialog's.

#include "app/startup/FileTypeTexts.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>

namespace larderix {
namespace {

TEST(FileTypeTextsTest, TheFileIconProvidersTextsComeFromQtsRussianFileDialog) {
  QTranslator qt;
  ASSERT_TRUE(qt.load(QLocale(QLocale::Russian, QLocale::Russia), QStringLiteral("qtbase"), QStringLiteral("_"),
                      QLibraryInfo::path(QLibraryInfo::TranslationsPath)));
  TFileTypeTexts texts(qt);
  EXPECT_EQ(texts.translate("QAbstractFileIconProvider", "Folder", "All other platforms"), "Папка");
  // Other texts are left to the other translators.
  EXPECT_EQ(texts.translate("QFileDialog", "Folder"), "");
  EXPECT_EQ(texts.translate(nullptr, "Folder"), "");

  // Installed as the program installs it, after Qt's own.
  QCoreApplication::installTranslator(&qt);
  QCoreApplication::installTranslator(&texts);
  EXPECT_EQ(QCoreApplication::translate("QAbstractFileIconProvider", "Folder", "All other platforms"), "Папка");
  QCoreApplication::removeTranslator(&texts);
  QCoreApplication::removeTranslator(&qt);
}

}  // namespace
}  // namespace larderix
