#include "platform/net/HttpClient.h"

#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkCookieJar>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>
#include <QUrl>

namespace plat {

namespace {

// Calls the owner's hooks around one wait, also when the wait raises.
class TWaitScope {
public:
  TWaitScope(const std::function<void()>& Begin, const std::function<void()>& End) : FEnd(End) {
    if (Begin) Begin();
  }
  ~TWaitScope() {
    if (FEnd) FEnd();
  }
  TWaitScope(const TWaitScope&) = delete;
  TWaitScope& operator=(const TWaitScope&) = delete;

private:
  const std::function<void()>& FEnd;
};

QNetworkRequest MakeRequest(const QUrl& Url) {
  QNetworkRequest request(Url);
  request.setRawHeader("Accept", "text/html, */*");
  request.setHeader(QNetworkRequest::UserAgentHeader, QByteArrayLiteral("Mozilla/3.0 (compatible)"));
  request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
  return request;
}

// Waits for Reply within TimeoutMS, aborting it when its body grows past the limit.
// Answers the error text, empty when the reply finished by itself.
std::string WaitForReply(QNetworkReply& Reply, int TimeoutMS) {
  std::string failure;
  QEventLoop loop;
  QObject::connect(&Reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
  QObject::connect(&Reply, &QNetworkReply::downloadProgress, &loop, [&](qint64 Received, qint64 Total) {
    if (failure.empty() && (Received > THttpClient::kMaxBodySize || Total > THttpClient::kMaxBodySize)) {
      failure = "The answer is larger than 64 MB";
      Reply.abort();
    }
  });
  QTimer timer;
  timer.setSingleShot(true);
  QObject::connect(&timer, &QTimer::timeout, &loop, [&] {
    if (failure.empty()) failure = "No answer within " + std::to_string(TimeoutMS) + " ms";
    Reply.abort();
  });
  timer.start(TimeoutMS);
  if (!Reply.isFinished()) loop.exec();
  return failure;
}

}  // namespace

THttpClient::THttpClient() : FManager(std::make_unique<QNetworkAccessManager>()) {
  FManager->setCookieJar(new QNetworkCookieJar(FManager.get()));
}

THttpClient::~THttpClient() = default;

void THttpClient::SetWaitHooks(std::function<void()> Begin, std::function<void()> End) {
  FBeginWait = std::move(Begin);
  FEndWait = std::move(End);
}

QByteArray THttpClient::Get(const std::string& Url) {
  const QUrl url(QString::fromStdString(Url), QUrl::StrictMode);
  const QString scheme = url.scheme().toLower();
  if (!url.isValid() || (scheme != "http" && scheme != "https") || url.host().isEmpty())
    throw EHttpError("Not an http or https address: " + Url);

  TWaitScope scope(FBeginWait, FEndWait);
  std::unique_ptr<QNetworkReply> reply(FManager->get(MakeRequest(url)));
  const std::string failure = WaitForReply(*reply, FTimeoutMS);
  if (!failure.empty()) throw EHttpError(Url + ": " + failure);

  const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
  if (status.isValid() && (status.toInt() < 200 || status.toInt() > 299)) {
    const QString reason = reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString();
    throw EHttpError(Url + ": HTTP " + std::to_string(status.toInt()) + " " + reason.toStdString());
  }
  // A connection refused or cut, also after a success status.
  if (reply->error() != QNetworkReply::NoError || !status.isValid())
    throw EHttpError(Url + ": " + reply->errorString().toStdString());
  return reply->readAll();
}

}  // namespace plat
