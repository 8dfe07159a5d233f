// The HTTP client against a server on 127.0.0.1 in this process: the request's
// headers and cookies, the answers that count as failures (statuses, redirects not
// followed, a stalled server, a body over the limit, other schemes), the caller's
// limit of a wait on the process clock and its Stop, and the wait hooks around every
// request.
#include <gtest/gtest.h>

#include <optional>

#include <QTimer>

#include "platform/net/HttpClient.h"
#include "tests/platform/net/LocalHttpServer.h"
#include "tests/support/ManualClock.h"

namespace qdb::test {
namespace {

std::string HeaderValue(const std::string& Head, const std::string& Name) {
  const std::string key = "\r\n" + Name + ": ";
  const size_t at = Head.find(key);
  if (at == std::string::npos) return "<none>";
  const size_t start = at + key.size();
  return Head.substr(start, Head.find("\r\n", start) - start);
}

std::string GetError(plat::THttpClient& Client, const std::string& Url,
                     const std::optional<plat::THttpWaitLimit>& Limit = std::nullopt) {
  try {
    if (Limit)
      Client.Get(Url, *Limit);
    else
      Client.Get(Url);
  } catch (const plat::EHttpError& error) {
    return error.Message();
  }
  return "<no error>";
}

TEST(HttpClientTest, AsksForPagesAsAnOldBrowserAndKeepsItsCookies) {
  LocalHttpServer server;
  server.Answer("/first", HttpAnswer("200 OK", "Set-Cookie: session=abc; Path=/\r\n", "picture"));
  server.Answer("/second", HttpAnswer("200 OK", "", ""));
  plat::THttpClient client;
  EXPECT_EQ(client.Get(server.Url("/first")), QByteArray("picture"));
  EXPECT_EQ(client.Get(server.Url("/second")), QByteArray());
  ASSERT_EQ(server.Requests.size(), 2u);
  for (const std::string& head : server.Requests) {
    EXPECT_EQ(HeaderValue(head, "Accept"), "text/html, */*");
    EXPECT_EQ(HeaderValue(head, "User-Agent"), "Mozilla/3.0 (compatible)");
  }
  EXPECT_EQ(server.Requests[0].substr(0, 16), "GET /first HTTP/");
  EXPECT_EQ(HeaderValue(server.Requests[0], "Cookie"), "<none>");
  EXPECT_EQ(HeaderValue(server.Requests[1], "Cookie"), "session=abc");
}

TEST(HttpClientTest, EveryAnswerButASuccessIsAnErrorAndARedirectIsNotFollowed) {
  LocalHttpServer server;
  server.Answer("/missing", HttpAnswer("404 Not Found", "", "no such page"));
  server.Answer("/moved", HttpAnswer("302 Found", "Location: /target\r\n", ""));
  server.Answer("/target", HttpAnswer("200 OK", "", "target"));
  server.Answer("/cut", QByteArray("HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\nonly part"));
  struct Case {
    std::string Path;
    std::string Error;
  };
  const Case cases[] = {
      {"/missing", "HTTP 404 Not Found"},
      {"/moved", "HTTP 302 Found"},
  };
  plat::THttpClient client;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Path);
    EXPECT_EQ(GetError(client, server.Url(c.Path)), server.Url(c.Path) + ": " + c.Error);
  }
  // The body was cut short: an error, whatever Qt calls it.
  EXPECT_NE(GetError(client, server.Url("/cut")), "<no error>");
  for (const std::string& head : server.Requests) EXPECT_EQ(head.find("/target"), std::string::npos) << head;
}

TEST(HttpClientTest, OnlyHttpAndHttpsAddressesAreRequested) {
  plat::THttpClient client;
  for (const std::string url : {"ftp://127.0.0.1/a.png", "file:///etc/passwd", "recipe:12", "", "http://"}) {
    SCOPED_TRACE(url);
    EXPECT_EQ(GetError(client, url), "Not an http or https address: " + url);
  }
}

TEST(HttpClientTest, AnHttpsAddressIsRequestedOverTLS) {
  LocalHttpServer server;  // speaks no TLS: it hangs up on the client's greeting
  plat::THttpClient client;  // the default limit: the failed handshake ends the wait
  const std::string error = GetError(client, server.Url("/secure.png", "HTTPS"));
  EXPECT_NE(error, "<no error>");
  EXPECT_EQ(error.find("Not an http or https address"), std::string::npos) << error;
  EXPECT_EQ(server.Connections, 1);
  EXPECT_TRUE(server.Requests.empty());  // nothing came in plain text
}

TEST(HttpClientTest, AStalledServerEndsAtTheTimeout) {
  LocalHttpServer server;  // answers nothing
  plat::THttpClient client;
  client.SetTimeout(200);
  EXPECT_EQ(GetError(client, server.Url("/slow")), server.Url("/slow") + ": No answer within 200 ms");
  EXPECT_EQ(server.Requests.size(), 1u);
}

// The caller's limit is read on the process clock, which a timer here moves 500 ms on
// every 5 ms; Stop ends the wait before the clock moves at all.
TEST(HttpClientTest, TheCallersLimitEndsTheWaitByTheClockOrByStop) {
  LocalHttpServer server;  // answers nothing
  ManualClock clock;
  clock.Now = 1000;
  QTimer ticks;
  QObject::connect(&ticks, &QTimer::timeout, [&] { clock.Now += 500; });
  ticks.start(5);
  plat::THttpClient client;
  EXPECT_EQ(GetError(client, server.Url("/slow"), plat::THttpWaitLimit{8000, {}}),
            server.Url("/slow") + ": No answer within 7000 ms");
  EXPECT_GE(clock.Now, 8000u);

  ticks.stop();
  int asked = 0;
  const plat::THttpWaitLimit stopped{clock.Now + 100000, [&] { return ++asked >= 3; }};
  const std::uint64_t before = clock.Now;
  EXPECT_EQ(GetError(client, server.Url("/stopped"), stopped), server.Url("/stopped") + ": Stopped");
  EXPECT_EQ(asked, 3);
  EXPECT_EQ(clock.Now, before);
}

TEST(HttpClientTest, TakesAtMostSixtyFourMegabytes) {
  const qsizetype limit = plat::THttpClient::kMaxBodySize;
  LocalHttpServer server;
  server.Answer("/declared", HttpAnswer("200 OK", "Content-Length: " + std::to_string(limit + 1) + "\r\n", "x",
                                        false));
  server.Answer("/whole", HttpAnswer("200 OK", "", QByteArray(limit, 'a'), false));
  server.Answer("/over", HttpAnswer("200 OK", "", QByteArray(limit + 1, 'b'), false));
  plat::THttpClient client;
  EXPECT_EQ(GetError(client, server.Url("/declared")), server.Url("/declared") + ": The answer is larger than 64 MB");
  EXPECT_EQ(client.Get(server.Url("/whole")).size(), limit);
  EXPECT_EQ(GetError(client, server.Url("/over")), server.Url("/over") + ": The answer is larger than 64 MB");
}

TEST(HttpClientTest, TheWaitHooksEncloseEveryRequestThatWaits) {
  LocalHttpServer server;
  server.Answer("/ok", HttpAnswer("200 OK", "", "x"));
  plat::THttpClient client;  // the default limit: a loaded machine still gets its answer
  std::string log;
  client.SetWaitHooks([&] { log += "("; }, [&] { log += ")"; });
  client.Get(server.Url("/ok"));
  // The stalled request ends by its Stop, not by the clock.
  EXPECT_EQ(GetError(client, server.Url("/stalled"), plat::THttpWaitLimit{~std::uint64_t(0), [] { return true; }}),
            server.Url("/stalled") + ": Stopped");
  GetError(client, "ftp://127.0.0.1/x");  // refused before any wait
  EXPECT_EQ(log, "()()");
}

}  // namespace
}  // namespace qdb::test
