#pragma once
// VectoredWriteLog: stands in for the system's calls while it lives and passes every
// call on unchanged, logging the writes as the system meets them: "write@OFFSET" for a
// write of one buffer, "writev@OFFSET+BUFFERS" for a vectored one (a fault table makes
// a vectored write as the writes of its buffers, so it cannot tell them apart).

#include <sys/uio.h>

#include <string>
#include <vector>

#include "platform/os/FileSystemCalls.h"

namespace qdb::test {

class VectoredWriteLog : public plat::TFileSystemCalls {
public:
  VectoredWriteLog() { plat::SetFileSystemCalls(this, FPrevious); }
  ~VectoredWriteLog() override { plat::SetFileSystemCalls(FPrevious); }
  VectoredWriteLog(const VectoredWriteLog&) = delete;
  VectoredWriteLog& operator=(const VectoredWriteLog&) = delete;

  ssize_t PWrite(int Descriptor, const void* Buffer, size_t Count, off_t Offset) override {
    Log.push_back("write@" + std::to_string(Offset));
    return FPrevious->PWrite(Descriptor, Buffer, Count, Offset);
  }
  ssize_t PWriteV(int Descriptor, const struct iovec* Buffers, int Count, off_t Offset) override {
    Log.push_back("writev@" + std::to_string(Offset) + "+" + std::to_string(Count));
    return FPrevious->PWriteV(Descriptor, Buffers, Count, Offset);
  }

  std::vector<std::string> Log;

private:
  plat::TFileSystemCalls* FPrevious = nullptr;
};

}  // namespace qdb::test
