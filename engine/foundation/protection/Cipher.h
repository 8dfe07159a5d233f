#pragma once
// TCipher: the base of the block ciphers. A cipher is a protection object keyed from
// raw key bytes (Init) or from a password through a hash (InitKey); it codes buffers of
// any length in one of eight chaining modes, carrying the chaining state from call to
// call until Done or a new key.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/foundation/protection/Hash.h"
#include "engine/foundation/protection/Protection.h"
#include "platform/rtl/Exception.h"

namespace qdb {

enum TCipherMode : std::uint8_t { cmCTS, cmCBC, cmCFB, cmOFB, cmECB, cmCTSMAC, cmCBCMAC, cmCFBMAC };

class ECipherException : public plat::Exception {
public:
  ECipherException(std::int32_t AErrorCode, std::string Message)
      : plat::Exception(std::move(Message)), ErrorCode(AErrorCode) {}
  std::int32_t ErrorCode;
};

class TCipher;

// A cipher class: makes an instance chained to AProtection, keyed from Password
// through the default hash when Password is not empty.
using TCipherClass = std::shared_ptr<TCipher> (*)(std::string_view Password, std::shared_ptr<TProtection> AProtection);

template <class CipherT>
inline constexpr TCipherClass CipherClass =
    [](std::string_view Password, std::shared_ptr<TProtection> AProtection) -> std::shared_ptr<TCipher> {
  auto cipher = std::make_shared<CipherT>(std::move(AProtection));
  if (!Password.empty()) cipher->InitKey(Password, nullptr);
  return cipher;
};

// Block size and largest key of a cipher class, in bytes.
struct TCipherSizes {
  std::int32_t BufSize;
  std::int32_t KeySize;
};

class TCipher : public TProtection {
public:
  // The largest block of all cipher classes (the 24-byte triple DES block).
  static constexpr std::int32_t MaxBufSize = 24;

  ~TCipher() override;

  TCipherMode Mode() const { return FMode; }
  void SetMode(TCipherMode Value) { FMode = Value; }

  // The hash of InitKey, made from HashClass on first use.
  const std::shared_ptr<THash>& Hash();
  THashClass GetHashClass() const { return FHashClass; }
  // Drops the current hash object; nullptr restores the default, RIPEMD-256.
  void SetHashClass(THashClass Value);

  std::int32_t KeySize() const { return FSizes.KeySize; }
  std::int32_t BufSize() const { return FSizes.BufSize; }
  // BufSize bytes each.
  std::uint8_t* Vector() { return FVector.data(); }
  const std::uint8_t* Vector() const { return FVector.data(); }
  const std::uint8_t* Feedback() const { return FFeedback.data(); }

  bool HasHashKey() const { return (FFlags & kHasHashKey) != 0; }
  bool Initialized() const { return (FFlags & kInitialized) != 0; }

  // Keys the cipher from a password: the key is the password's digest under Hash,
  // which is then encrypted in place so that the hash no longer holds it. IVector, when
  // given, holds BufSize bytes of initial vector; without one the vector is derived
  // from the key.
  void InitKey(std::string_view Key, const void* IVector);
  // Keys the cipher from Size raw key bytes; a longer key is cut to KeySize.
  void Init(const void* Key, std::int32_t Size, const void* IVector);
  // Ends a message: the chaining state goes back to the vector.
  void Done();
  // Returns the cipher to the unkeyed state and wipes its areas.
  void Protect();

  // Code DataSize bytes in the current mode, carrying the chaining state on. Source
  // and Dest may be one buffer. Raise ECipherException 3 before a key was set.
  void EncodeBuffer(const void* Source, void* Dest, std::int32_t DataSize);
  void DecodeBuffer(const void* Source, void* Dest, std::int32_t DataSize);

  // One block of BufSize bytes, in place. They change no state of the cipher, so a
  // keyed cipher may code with several chaining states in turn; not from two threads
  // at once, since Crypto++ may use scratch space inside its keyed objects.
  virtual void EncryptBlock(std::uint8_t* Block) const = 0;
  virtual void DecryptBlock(std::uint8_t* Block) const = 0;
  // The expected encoding of SelfTestBlock in the self-test.
  virtual std::string_view GetSelfTestData() const = 0;

  void BeginCoding(TPAction Action) override;
  void EndCoding(TPAction Action) override;
  void CodeBlock(void* Buffer, std::int32_t Size, TPAction Action) override;

  static std::int32_t MaxKeySize(TCipherClass CipherClass);
  // Encodes SelfTestBlock in cmCTS under a fixed key, compares it with the class's
  // GetSelfTestData, and decodes it back.
  static bool SelfTest(TCipherClass CipherClass);

  // The byte the vector and chaining state hold after Protect. InitKey with the
  // cipher's own Vector keeps this pattern as the initial vector, which is how every
  // page of an encrypted database is coded.
  static constexpr std::uint8_t VectorPattern = 0xFF;

protected:
  TCipher(TCipherSizes Sizes, std::shared_ptr<TProtection> AProtection);

  // Builds the key schedule. Key holds KeySize bytes: the Size given bytes, then zeros.
  virtual void SetupKey(const std::uint8_t* Key, std::int32_t Size) = 0;
  // Drops the key schedule.
  virtual void ClearKey() = 0;

private:
  static constexpr std::uint32_t kHasHashKey = 1;
  static constexpr std::uint32_t kInitialized = 2;

  void SetStateFlag(std::uint32_t Flag, bool Value);
  void CheckInitialized() const;
  void FinishInit(const void* IVector);
  void WipeAreas();
  // The step that BeginCoding and EndCoding share.
  void PrepareFor(TPAction Action);

  TCipherSizes FSizes;
  TCipherMode FMode = cmCTS;
  std::shared_ptr<THash> FHash;
  THashClass FHashClass;
  std::uint32_t FFlags = 0;
  std::vector<std::uint8_t> FBuffer;  // work block
  std::vector<std::uint8_t> FVector;
  std::vector<std::uint8_t> FFeedback;  // chaining state
};

}  // namespace qdb
