#pragma once
// THttpClient: GET requests over Qt Network for the application's picture downloads.
// One client keeps its cookies between requests. Each request asks for
// "text/html, */*" as "Mozilla/3.0 (compatible)", follows no redirect, waits at most
// the timeout (30 s unless set) or until the caller's limit, and takes at most 64 MB;
// http and https only. Waits are measured on the process clock (platform/os/Clock).
// While a request waits, the application's events go on (paints, timers, the
// network); the wait hooks let the owner refuse input meanwhile.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include <QByteArray>

#include "platform/rtl/Exception.h"

class QNetworkAccessManager;

namespace plat {

// What ends a request's wait besides its answer.
struct THttpWaitLimit {
  // The process clock's tick count at which the wait gives up.
  std::uint64_t Deadline = 0;
  // Asked again and again while the wait goes on; true ends it at once.
  std::function<bool()> Stopped;
};

// A request that did not bring a whole answer with a success status.
class EHttpError : public Exception {
public:
  using Exception::Exception;
};

class THttpClient {
public:
  static constexpr int kDefaultTimeoutMS = 30000;
  static constexpr std::int64_t kMaxBodySize = 64 * 1024 * 1024;

  THttpClient();
  ~THttpClient();
  THttpClient(const THttpClient&) = delete;
  THttpClient& operator=(const THttpClient&) = delete;

  // The body of Url's answer when its status is 2xx; EHttpError otherwise (another
  // status, a redirect among them; no connection; the timeout; a body over the limit;
  // an address that is not http or https).
  QByteArray Get(const std::string& Url);
  // The same, waiting until Limit says instead of the timeout.
  QByteArray Get(const std::string& Url, const THttpWaitLimit& Limit);

  void SetTimeout(int Milliseconds) { FTimeoutMS = Milliseconds; }
  // Begin is called when a request starts waiting, End when it stops, also on errors.
  void SetWaitHooks(std::function<void()> Begin, std::function<void()> End);

private:
  // Started: the clock's tick count when the request was asked for.
  QByteArray Get(const std::string& Url, const THttpWaitLimit& Limit, std::uint64_t Started);

  std::unique_ptr<QNetworkAccessManager> FManager;
  int FTimeoutMS = kDefaultTimeoutMS;
  std::function<void()> FBeginWait;
  std::function<void()> FEndWait;
};

}  // namespace plat
