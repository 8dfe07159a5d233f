#pragma once
// A change of a database file run against a disk that fails from each of its calls of
// one kind on: counted once on a healthy disk, then run again on a fresh file for each
// call, that call and every later one failing with the error. A change that raises
// must name the error's cause. A commit whose outcome is unknown (30614: its play-back
// failed too) is settled by the next opener: the check then runs on the file opened
// again.

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

#include "tests/engine/storage/disktables/DiskFixture.h"
#include "tests/support/FileFaults.h"

namespace qdb::test {

// Prepare makes the file the change starts from; Settle runs after the change while the
// disk still fails; Check looks at what they left once the disk is healthy again,
// told whether the change raised.
inline void RunOnFailingDisk(FileFaults::Call Kind, int Error, const std::string& Name,
                             const std::function<void(DiskFixture&)>& Prepare,
                             const std::function<void(DiskFixture&)>& Change,
                             const std::function<void(DiskFixture&)>& Settle,
                             const std::function<void(DiskFixture&, bool Failed)>& Check) {
  int calls = 0;
  {
    DiskFixture f;
    Prepare(f);
    FileFaults counting;
    Change(f);
    calls = counting.Calls(Kind);
  }
  for (int failing = 1; failing <= calls; ++failing) {
    SCOPED_TRACE(testing::Message() << Name << ": call " << failing << " of " << calls);
    DiskFixture f;
    Prepare(f);
    bool failed = false;
    bool unknown = false;
    {
      FileFaults faults;
      faults.FailFrom(Kind, Error, failing, calls + 2);
      try {
        Change(f);
      } catch (const EQDBException& e) {
        failed = true;
        unknown = e.NativeError == 30614;
        EXPECT_NE(e.Message().find(std::strerror(Error)), std::string::npos) << e.Message();
      }
      Settle(f);
    }
    if (unknown) f.Reopen();
    Check(f, failed);
  }
}

}  // namespace qdb::test
