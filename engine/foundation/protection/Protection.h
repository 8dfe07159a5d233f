#pragma once
// TProtection: the base of ciphers and hashes. A protection object performs coding
// actions on buffers, streams, files and strings; objects can be chained, so that one
// call codes the data through the whole chain. Objects are shared through
// std::shared_ptr, which is what keeps a chained object alive.

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>

#include "platform/rtl/Exception.h"
#include "platform/rtl/Stream.h"

namespace qdb {

enum TPAction : std::uint8_t { paEncode, paDecode, paScramble, paCalc, paWipe };

class TPActions {
public:
  constexpr TPActions() = default;
  constexpr TPActions(std::initializer_list<TPAction> Actions) {
    for (TPAction a : Actions) FBits |= Bit(a);
  }
  static constexpr TPActions All() { return {paEncode, paDecode, paScramble, paCalc, paWipe}; }

  constexpr bool Contains(TPAction Action) const { return (FBits & Bit(Action)) != 0; }
  constexpr bool operator==(const TPActions&) const = default;

private:
  static constexpr std::uint8_t Bit(TPAction Action) { return std::uint8_t(1u << Action); }
  std::uint8_t FBits = 0;
};

// Errors of the protection chain.
class EProtection : public plat::Exception {
public:
  using plat::Exception::Exception;
};

class TProtection {
public:
  explicit TProtection(std::shared_ptr<TProtection> AProtection = nullptr);
  virtual ~TProtection() = default;
  TProtection(const TProtection&) = delete;
  TProtection& operator=(const TProtection&) = delete;

  // The class name, as the messages and Identity use it ("TCipher_Rijndael").
  virtual std::string_view ClassName() const = 0;

  const std::shared_ptr<TProtection>& Protection() const { return FProtection; }
  // Raises EProtection when the new chain leads back to this object.
  void SetProtection(std::shared_ptr<TProtection> Value);

  TPActions Actions() const { return FActions; }
  void SetActions(TPActions Value) { FActions = Value; }

  // The three steps the classes specialise; the base passes each to the chained object.
  virtual void BeginCoding(TPAction Action);
  virtual void EndCoding(TPAction Action);
  virtual void CodeBlock(void* Buffer, std::int32_t Size, TPAction Action);

  // Codes Buffer in place between BeginCoding and EndCoding; returns BufferSize.
  std::int32_t CodeBuffer(void* Buffer, std::int32_t BufferSize, TPAction Action);
  // Codes DataSize bytes from Source's position into Dest at Dest's position, in
  // chunks of 4096 bytes. Dest null codes Source in place; DataSize below 0 codes the
  // whole of Source from its start. paCalc only reads.
  void CodeStream(plat::TStream* Source, plat::TStream* Dest, std::int64_t DataSize, TPAction Action);
  // Codes the file Source into the file Dest, made anew, or in place when Dest is
  // blank or is Source itself under any name (the same device and inode). paCalc only
  // reads Source and writes nothing.
  void CodeFile(const std::string& Source, const std::string& Dest, TPAction Action);
  // Codes the bytes of Source. paDecode takes Source as text of the string format
  // Format (-1: the default format) and gives the decoded bytes; every other action
  // codes the bytes of Source and gives the result as text of Format. An empty Source
  // gives an empty result.
  std::string CodeString(std::string_view Source, TPAction Action, std::int32_t Format);

  // CRC-16 of the class name: tells protection classes apart.
  std::uint16_t Identity() const;

private:
  std::shared_ptr<TProtection> FProtection;
  TPActions FActions = TPActions::All();
};

// Progress of CodeStream: (object, bytes done, bytes in all) at the start with 0 done,
// after every chunk, and (object, 0, 0) at the end.
using TProtectionProgress = std::function<void(TProtection& Sender, std::int64_t Current, std::int64_t Maximum)>;

// Sets the one process-wide progress procedure (empty: none). With an Owner, the
// procedure is called only while the owner still lives.
void SetProtectionProgress(TProtectionProgress Progress);
void SetProtectionProgress(TProtectionProgress Progress, std::weak_ptr<const void> Owner);

}  // namespace qdb
