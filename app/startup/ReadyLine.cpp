/*
 * Measures the time from construction to the first Write and reports it on a descriptor named by
 * the environment. Without a usable descriptor, or when writing fails, the report is dropped and
 * the start-up goes on.
 */
#include "app/startup/ReadyLine.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>

#include "platform/os/Clock.h"

namespace larderix {

namespace {

// The descriptor LARDERIX_READY_FD names, when it is a number and open.
std::optional<int> ReadyDescriptor() {
  const char* text = std::getenv("LARDERIX_READY_FD");
  if (!text) return std::nullopt;
  const char* end = text + std::strlen(text);
  int descriptor = -1;
  const auto [rest, error] = std::from_chars(text, end, descriptor);
  // The whole text must be a number: "7" passes, while "", "7x" and "-1" are refused.
  if (error != std::errc() || rest != end || descriptor < 0) return std::nullopt;
  if (fcntl(descriptor, F_GETFD) == -1) return std::nullopt;
  return descriptor;
}

void WriteAll(int Descriptor, const std::string& Text) {
  size_t done = 0;
  while (done < Text.size()) {
    const ssize_t written = write(Descriptor, Text.data() + done, Text.size() - done);
    // A signal may interrupt the write before any byte went out; the same rest is tried again.
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return;
    done += static_cast<size_t>(written);
  }
}

}  // namespace

TReadyLine::TReadyLine() : FStartTicks(plat::Clock().TickCount()) {}

void TReadyLine::Write() {
  if (FWritten) return;
  // Set before the descriptor is looked up, so a call that finds none also uses up the single
  // write.
  FWritten = true;
  const std::optional<int> descriptor = ReadyDescriptor();
  if (!descriptor) return;
  WriteAll(*descriptor, "ready " + std::to_string(plat::Clock().TickCount() - FStartTicks) + "\n");
}

}  // namespace larderix
