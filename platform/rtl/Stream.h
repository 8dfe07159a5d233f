#pragma once
// TStream: the stream base of the platform. Read and Write move as many bytes as they
// can and report the count; ReadBuffer and WriteBuffer want every byte or raise.

#include <cstdint>

#include "platform/rtl/Exception.h"

namespace plat {

enum class TSeekOrigin { soBeginning, soCurrent, soEnd };

class EStreamError : public Exception {
public:
  using Exception::Exception;
};
class EReadError : public EStreamError {
public:
  using EStreamError::EStreamError;
};
class EWriteError : public EStreamError {
public:
  using EStreamError::EStreamError;
};

class TStream {
public:
  virtual ~TStream() = default;

  virtual std::int32_t Read(void* Buffer, std::int32_t Count) = 0;
  virtual std::int32_t Write(const void* Buffer, std::int32_t Count) = 0;
  virtual std::int64_t Seek(std::int64_t Offset, TSeekOrigin Origin) = 0;
  // The base ignores a new size, as the platform's does; streams that can change
  // their size override it.
  virtual void SetSize(std::int64_t NewSize);

  std::int64_t Position() { return Seek(0, TSeekOrigin::soCurrent); }
  void SetPosition(std::int64_t Pos) { Seek(Pos, TSeekOrigin::soBeginning); }
  // Seeks to the end and back.
  virtual std::int64_t Size();

  // Raise EReadError "Stream read error" / EWriteError "Stream write error" when fewer
  // than Count bytes move.
  void ReadBuffer(void* Buffer, std::int32_t Count);
  void WriteBuffer(const void* Buffer, std::int32_t Count);

  // Copies Count bytes from Source's position; Count 0 copies the whole of Source from
  // its start. Returns the bytes copied.
  std::int64_t CopyFrom(TStream& Source, std::int64_t Count);
};

}  // namespace plat
