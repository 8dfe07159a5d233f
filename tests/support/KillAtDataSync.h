#pragma once
// KillAtDataSync: ends the process at the Nth data sync from now. Given 2 around a
// commit, the process dies inside it: after its first mark is on the disk and before
// its second, with the commit's rollback journal beside the file.

#include <signal.h>

#include "tests/support/FileFaults.h"

namespace qdb::test {

class KillAtDataSync : public FileFaults {
public:
  explicit KillAtDataSync(int Nth) : FSyncsLeft(Nth) {}

  int FDataSync(int Descriptor) override {
    if (--FSyncsLeft == 0) raise(SIGKILL);
    return FileFaults::FDataSync(Descriptor);
  }

private:
  int FSyncsLeft;
};

}  // namespace qdb::test
