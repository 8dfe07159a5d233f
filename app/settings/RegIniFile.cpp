#include "app/settings/RegIniFile.h"

#include <QStringList>

#include "app/settings/SettingsStore.h"

namespace larderix {

namespace {

QString StoreKey(const std::string& Section, const std::string& Ident) {
  QString group = QString::fromUtf8(Section).replace('\\', '/');
  while (group.endsWith('/')) group.chop(1);
  const QString ident = QString::fromUtf8(Ident);
  return group.isEmpty() ? ident : group + '/' + ident;
}

}  // namespace

TRegIniFile::TRegIniFile() : FStore(OpenSettingsStore()) {}

std::string TRegIniFile::ReadString(const std::string& Section, const std::string& Ident,
                                    const std::string& Default) const {
  const QVariant value = FStore->value(StoreKey(Section, Ident));
  if (!value.isValid()) return Default;
  // Qt reads an unquoted value with commas as a list; its text is the items as
  // they were written, comma and blank between them.
  if (value.typeId() == QMetaType::QStringList) return value.toStringList().join(", ").toStdString();
  return value.toString().toStdString();
}

void TRegIniFile::WriteString(const std::string& Section, const std::string& Ident, const std::string& Value) {
  FStore->setValue(StoreKey(Section, Ident), QString::fromUtf8(Value));
}

void TRegIniFile::Flush() { FStore->sync(); }

}  // namespace larderix
