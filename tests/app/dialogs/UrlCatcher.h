#pragma once
// Takes the addresses that the desktop would open for the given schemes, for the life
// of the object, instead of starting a browser or mail program.

#include <initializer_list>

#include <QList>
#include <QObject>
#include <QStringList>
#include <QUrl>

namespace larderix::test {

class TUrlCatcher : public QObject {
  Q_OBJECT

public:
  explicit TUrlCatcher(std::initializer_list<const char*> Schemes);
  ~TUrlCatcher() override;
  QList<QUrl> Urls;

public slots:
  void Open(const QUrl& Url) { Urls << Url; }

private:
  QStringList FSchemes;
};

}  // namespace larderix::test
