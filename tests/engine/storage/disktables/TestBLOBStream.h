/*
 * Carries BLOB reads, writes and seeks to one compressed stream, and checks the open mode before a
 * write or a resize. The factory registers its own address when built and passes null when
 * destroyed, so it has to outlive the work that opens BLOB streams through it. Each stream it
 * creates takes over both the holding stream and the value stream, and keeps the open mode it was
 * given for life.
 */
#pragma once
// The component layer's BLOB field stream as the storage tests need it: it owns the
// value's compressed stream and its holding stream, reads and writes the value, and
// refuses writes when opened for reading.

#include <memory>

#include "engine/foundation/memory/QDBException.h"
#include "engine/storage/componentservices/QDBLocalBLOBStreamFactory.h"

namespace qdb::test {

class TestBLOBStream : public TQDBLocalBLOBStreamBase {
public:
  TestBLOBStream(std::unique_ptr<TQDBStream> Holding, std::unique_ptr<TQDBCompressedBLOBStream> Value,
                 TQDBBLOBOpenMode OpenMode)
      : FHolding(std::move(Holding)), FValue(std::move(Value)), FOpenMode(OpenMode) {}
  // Ends the value stream while the holding stream still exists. The member order alone gives the
  // same result, because FValue is declared after FHolding and members are destroyed in reverse.
  ~TestBLOBStream() override { FValue.reset(); }

  TQDBCompressedBLOBStream& TemporaryStream() override { return *FValue; }
  std::int32_t Read(void* Buffer, std::int32_t Count) override { return FValue->Read(Buffer, Count); }
  std::int32_t Write(const void* Buffer, std::int32_t Count) override {
    if (FOpenMode == bomRead) throw EQDBException(10115, "Cannot write to read only stream");
    // Set after the mode check and before the write, so a refused call leaves the flag alone while
    // a write that throws still counts as a change.
    SetModified(true);
    return FValue->Write(Buffer, Count);
  }
  std::int64_t Seek(std::int64_t Offset, plat::TSeekOrigin Origin) override { return FValue->Seek(Offset, Origin); }
  void SetSize(std::int64_t NewSize) override {
    if (FOpenMode == bomRead) throw EQDBException(10116, "Cannot write to read only stream");
    SetModified(true);
    FValue->SetSize(NewSize);
  }

private:
  std::unique_ptr<TQDBStream> FHolding;
  std::unique_ptr<TQDBCompressedBLOBStream> FValue;
  TQDBBLOBOpenMode FOpenMode;
};

class TestBLOBStreamFactory : public TQDBLocalBLOBStreamFactory {
public:
  TestBLOBStreamFactory() { RegisterLocalBLOBStreamFactory(this); }
  ~TestBLOBStreamFactory() override { RegisterLocalBLOBStreamFactory(nullptr); }
  TestBLOBStreamFactory(const TestBLOBStreamFactory&) = delete;
  TestBLOBStreamFactory& operator=(const TestBLOBStreamFactory&) = delete;

  std::unique_ptr<TQDBLocalBLOBStreamBase> CreateLocalBLOBStream(std::unique_ptr<TQDBStream> HoldingStream,
                                                                 std::unique_ptr<TQDBCompressedBLOBStream> TemporaryStream,
                                                                 TQDBCursor&, TQDBBLOBOpenMode OpenMode,
                                                                 std::int32_t) override {
    return std::make_unique<TestBLOBStream>(std::move(HoldingStream), std::move(TemporaryStream), OpenMode);
  }
};

}  // namespace qdb::test
