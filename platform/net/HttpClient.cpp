#include "platform/net/HttpClient.h"

#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkCookieJar>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>
#include <QUrl>

#include "platform/os/Clock.h"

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

// How often a wait looks at the clock and at the caller's Stop.
constexpr int kPollMS = 10;

// Waits for Reply until Limit ends the wait, aborting it when its body grows past the
// limit. Answers the error text, empty when the reply finished by itself; a timeout
// names the wait from Started, when the request was asked for.
std::string WaitForReply(QNetworkReply& Reply, const THttpWaitLimit& Limit, std::uint64_t Started) {
  std::string failure;
  QEventLoop loop;
  QObject::connect(&Reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
  QObject::connect(&Reply, &QNetworkReply::downloadProgress, &loop, [&](qint64 Received, qint64 Total) {
    if (failure.empty() && (Received > THttpClient::kMaxBodySize || Total > THttpClient::kMaxBodySize)) {
      failure = "The answer is larger than 64 MB";
      Reply.abort();
    }
  });
  const auto limitReached = [&] {
    if (!failure.empty() || Reply.isFinished()) return;
    if (Limit.Stopped && Limit.Stopped())
      failure = "Stopped";
    else if (Clock().TickCount() >= Limit.Deadline)
      failure = "No answer within " + std::to_string(Limit.Deadline > Started ? Limit.Deadline - Started : 0) + " ms";
    else
      return;
    Reply.abort();
  };
  QTimer poll;
  QObject::connect(&poll, &QTimer::timeout, &loop, limitReached);
  poll.start(kPollMS);
  limitReached();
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
  const std::uint64_t now = Clock().TickCount();
  return Get(Url, THttpWaitLimit{now + std::uint64_t(FTimeoutMS), {}}, now);
}

QByteArray THttpClient::Get(const std::string& Url, const THttpWaitLimit& Limit) {
  return Get(Url, Limit, Clock().TickCount());
}

QByteArray THttpClient::Get(const std::string& Url, const THttpWaitLimit& Limit, std::uint64_t Started) {
  const QUrl url(QString::fromStdString(Url), QUrl::StrictMode);
  const QString scheme = url.scheme().toLower();
  if (!url.isValid() || (scheme != "http" && scheme != "https") || url.host().isEmpty())
    throw EHttpError("Not an http or https address: " + Url);

  TWaitScope scope(FBeginWait, FEndWait);
  std::unique_ptr<QNetworkReply> reply(FManager->get(MakeRequest(url)));
  const std::string failure = WaitForReply(*reply, Limit, Started);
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
