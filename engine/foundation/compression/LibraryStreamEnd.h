#pragma once
// TLibraryStreamEnd: ends a zlib or bzip2 stream record that did not complete, on
// every path. A completed stream is ended through EndNow, whose result its owner
// checks.

#include <utility>

namespace qdb {

template <class TStreamRecord, int (*End)(TStreamRecord*)>
class TLibraryStreamEnd {
public:
  explicit TLibraryStreamEnd(TStreamRecord& Stream) : FStream(&Stream) {}
  ~TLibraryStreamEnd() {
    if (FStream) End(FStream);
  }
  TLibraryStreamEnd(const TLibraryStreamEnd&) = delete;
  TLibraryStreamEnd& operator=(const TLibraryStreamEnd&) = delete;

  int EndNow() { return End(std::exchange(FStream, nullptr)); }

private:
  TStreamRecord* FStream;
};

}  // namespace qdb
