/*
 * Tests that TReadyLine reports the elapsed milliseconds once, to the descriptor named in
 * LARDERIX_READY_FD. A pipe stands in for the reader, and a manual clock makes the number exact.
 */
#include "app/startup/ReadyLine.h"

#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "tests/app/settings/ScopedEnv.h"
#include "tests/support/ManualClock.h"

namespace larderix {
namespace {

using test::ScopedEnv;

// What is waiting in the pipe, without waiting for more.
std::string Drain(int Descriptor) {
  // The descriptor must be non-blocking: while the write end is open, a blocking read of the
  // emptied pipe would hang instead of returning -1 and ending the loop.
  std::string text;
  char buffer[256];
  ssize_t n;
  while ((n = read(Descriptor, buffer, sizeof buffer)) > 0) text.append(buffer, n);
  return text;
}

TEST(ReadyLineTest, WritesReadyAndTheMillisecondsSinceTheStartOnce) {
  qdb::test::ManualClock clock;
  clock.Now = 5000;
  int pipeEnds[2];
  ASSERT_EQ(pipe2(pipeEnds, O_NONBLOCK), 0);
  ScopedEnv fd("LARDERIX_READY_FD", std::to_string(pipeEnds[1]).c_str());
  TReadyLine ready;
  // The clock goes from 5000 to 6234, hence 1234; a second line would read 1244.
  clock.Now += 1234;
  ready.Write();
  clock.Now += 10;
  ready.Write();
  EXPECT_EQ(Drain(pipeEnds[0]), "ready 1234\n");
  close(pipeEnds[0]);
  close(pipeEnds[1]);
}

TEST(ReadyLineTest, WithoutAnOpenDescriptorNothingIsWritten) {
  int pipeEnds[2];
  ASSERT_EQ(pipe2(pipeEnds, O_NONBLOCK), 0);
  // A well-formed number with no open descriptor behind it, unlike the malformed values in the
  // list.
  const std::string closedDescriptor = std::to_string(pipeEnds[1]);
  close(pipeEnds[1]);
  for (const char* value : {static_cast<const char*>(nullptr), "", "x", "-1", "3x", closedDescriptor.c_str()}) {
    SCOPED_TRACE(value ? value : "(unset)");
    ScopedEnv fd("LARDERIX_READY_FD", value);
    TReadyLine ready;
    ready.Write();
  }
  EXPECT_EQ(Drain(pipeEnds[0]), "");
  close(pipeEnds[0]);
}

}  // namespace
}  // namespace larderix
