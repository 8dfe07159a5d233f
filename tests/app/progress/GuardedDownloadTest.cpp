// A download the application's HTTP client waits for holds the input guard: the
// windows keep painting, but a click or a close request sent meanwhile does nothing;
// afterwards both work.
#include <gtest/gtest.h>

#include <QTimer>

#include "app/progress/InputGuard.h"
#include "platform/net/HttpClient.h"
#include "tests/app/progress/InputProbe.h"
#include "tests/platform/net/LocalHttpServer.h"

namespace larderix::test {
namespace {

TEST(GuardedDownloadTest, InputSentDuringAStalledDownloadIsDropped) {
  qdb::test::LocalHttpServer server;  // never answers
  InputProbe window;
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  plat::THttpClient client;
  client.SetTimeout(300);
  GuardWaits(client);
  bool sent = false;
  QTimer::singleShot(50, [&] {
    Click(window);
    RequestClose(window);
    sent = true;
  });
  EXPECT_THROW(client.Get(server.Url("/picture.png")), plat::EHttpError);
  EXPECT_TRUE(sent);
  EXPECT_EQ(window.Log, "");
  EXPECT_TRUE(window.isVisible());
  EXPECT_FALSE(TInputGuard::Active());
  Click(window);
  RequestClose(window);
  EXPECT_EQ(window.Log, "click close ");
}

}  // namespace
}  // namespace larderix::test
