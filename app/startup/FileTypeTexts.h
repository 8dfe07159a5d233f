#pragma once
// TFileTypeTexts: the Russian names of file types in Qt's file dialog ("Папка" for a
// folder). Qt 6 asks for them under the file icon provider's name, which its Russian
// translation does not have yet; the same texts stand under the file dialog's name
// there, and this translator answers with those.

#include <QTranslator>

namespace larderix {

class TFileTypeTexts : public QTranslator {
public:
  // QtTexts: Qt's own translation, loaded; it must outlive this translator.
  explicit TFileTypeTexts(const QTranslator& QtTexts, QObject* Parent = nullptr);

  QString translate(const char* Context, const char* SourceText, const char* Disambiguation = nullptr,
                    int N = -1) const override;
  bool isEmpty() const override { return false; }

private:
  const QTranslator& FQtTexts;
};

}  // namespace larderix
