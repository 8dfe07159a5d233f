#pragma once
// TReadyLine: tells a program that started this one (a test or a benchmark) when the
// start-up is over. When LARDERIX_READY_FD names an open descriptor, Write puts there,
// once, "ready" and the milliseconds since the object was made, for instance
// "ready 412\n".

#include <cstdint>

namespace larderix {

class TReadyLine {
public:
  // Notes the start; made first thing in main.
  TReadyLine();

  // Writes the line the first time it is called; later calls write nothing.
  void Write();

private:
  std::uint64_t FStartTicks;
  bool FWritten = false;
};

}  // namespace larderix
