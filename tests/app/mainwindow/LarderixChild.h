#pragma once
// The program larderix started as a child process on the offscreen platform, with
// the environment of the test (its private folders) unless changed. Its ready line
// comes on its standard output. Every wait serves the test process's own events, so
// that an instance running in the test process answers the child meanwhile.

#include <map>
#include <optional>
#include <string>
#include <vector>

#include <QProcess>

namespace larderix::test {

class LarderixChild {
public:
  // Environment entries with an empty value are removed.
  LarderixChild(const std::vector<std::string>& Arguments, const std::map<std::string, std::string>& Environment = {},
                const std::string& WorkingFolder = {});
  ~LarderixChild();

  // The milliseconds of the ready line; none when the child ended first.
  std::optional<int> WaitReady();
  // The exit code once the child ended (it is killed after 60 s).
  int WaitExit();
  void Kill() { FProcess.kill(); FProcess.waitForFinished(); }
  bool Running() const { return FProcess.state() != QProcess::NotRunning; }
  std::string ErrorOutput() { return FProcess.readAllStandardError().toStdString(); }

private:
  QProcess FProcess;
};

}  // namespace larderix::test
