#pragma once
// TestBLOBStream: the component layer's stream over one BLOB field, as the tests need
// it: reads, writes and seeks go to the compressed BLOB stream a table made, which it
// owns together with its holding stream.

#include <cstdint>
#include <memory>

#include "engine/storage/componentservices/QDBBaseLocalBLOBStream.h"

namespace qdb::test {

class TestBLOBStream : public TQDBBaseLocalBLOBStream {
public:
  TestBLOBStream(std::unique_ptr<TQDBCompressedBLOBStream> Value, std::unique_ptr<TQDBStream> Holding)
      : FHolding(std::move(Holding)), FValue(std::move(Value)) {}

  std::int32_t Read(void* Buffer, std::int32_t Count) override { return FValue->Read(Buffer, Count); }
  std::int32_t Write(const void* Buffer, std::int32_t Count) override { return FValue->Write(Buffer, Count); }
  std::int64_t Seek(std::int64_t Offset, plat::TSeekOrigin Origin) override { return FValue->Seek(Offset, Origin); }
  void SetSize(std::int64_t NewSize) override { FValue->SetSize(NewSize); }
  TQDBCompressedBLOBStream& TemporaryStream() const override { return *FValue; }

private:
  // The value goes before the holding stream it works on.
  std::unique_ptr<TQDBStream> FHolding;
  std::unique_ptr<TQDBCompressedBLOBStream> FValue;
};

}  // namespace qdb::test
