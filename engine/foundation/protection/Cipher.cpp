/*
 * Runs a block cipher over buffers, keeping the key state, the starting vector and the running
 * feedback between calls. A key arrives through InitKey, which hashes a passphrase, or directly
 * through Init; both end in FinishInit, which alone marks the cipher ready. Encoding and decoding
 * refuse to run before that and leave the chaining itself to TCipherChaining. Done rewinds the
 * feedback to the starting vector, so it separates one message from the next.
 */
#include "engine/foundation/protection/Cipher.h"

#include <algorithm>
#include <cstring>

#include "engine/foundation/protection/CipherChaining.h"
#include "engine/foundation/protection/Hash_RipeMD256.h"
#include "engine/foundation/protection/ProtectionWipe.h"
#include "platform/rtl/Format.h"

namespace qdb {

namespace {

constexpr std::int32_t kNotInitialized = 3;

constexpr THashClass kDefaultHashClass = HashClass<THash_RipeMD256>;

}  // namespace

TCipher::TCipher(TCipherSizes Sizes, std::shared_ptr<TProtection> AProtection)
    : TProtection(std::move(AProtection)),
      FSizes(Sizes),
      FHashClass(kDefaultHashClass),
      FBuffer(static_cast<std::size_t>(Sizes.BufSize)),
      FVector(static_cast<std::size_t>(Sizes.BufSize)),
      FFeedback(static_cast<std::size_t>(Sizes.BufSize)) {
  WipeAreas();
}

// The key schedule of the class is gone by now; it wipes itself.
TCipher::~TCipher() { WipeAreas(); }

const std::shared_ptr<THash>& TCipher::Hash() {
  if (!FHash) FHash = FHashClass(nullptr);
  return FHash;
}

// Drops the current hash object so that the next Hash call builds one of the new class; a key
// already set up stays in force.
void TCipher::SetHashClass(THashClass Value) {
  FHash.reset();
  FHashClass = Value != nullptr ? Value : kDefaultHashClass;
}

void TCipher::InitKey(std::string_view Key, const void* IVector) {
  THash& hash = *Hash();
  hash.Init();
  hash.Calc(Key.data(), static_cast<std::int32_t>(Key.size()));
  hash.Done();
  // A digest longer than the key is cut: of the 32 bytes of RipeMD256, a cipher with a 16-byte key
  // takes the first 16.
  Init(hash.DigestKey(), std::min(hash.DigestKeySize(), KeySize()), IVector);
  // Overwrites the digest with its own encryption, so the key bytes don't stay behind in the hash
  // object; Done then rewinds the feedback this moved.
  EncodeBuffer(hash.DigestKey(), hash.DigestKey(), hash.DigestKeySize());
  Done();
  // Must come after Init, whose Protect call clears this flag.
  SetStateFlag(kHasHashKey, true);
}

void TCipher::Init(const void* Key, std::int32_t Size, const void* IVector) {
  SetStateFlag(kInitialized, false);
  Protect();
  // For a 32-byte key, a Size of 40 becomes 32 and a negative one 0; shorter keys are padded with
  // zeros, and SetupKey also gets the clamped length.
  Size = std::clamp(Size, 0, KeySize());
  std::vector<std::uint8_t> padded(static_cast<std::size_t>(KeySize()), 0);
  if (Size > 0) std::memcpy(padded.data(), Key, static_cast<std::size_t>(Size));
  try {
    SetupKey(padded.data(), Size);
  } catch (...) {
    explicit_bzero(padded.data(), padded.size());
    throw;
  }
  explicit_bzero(padded.data(), padded.size());
  FinishInit(IVector);
}

void TCipher::FinishInit(const void* IVector) {
  if (IVector != nullptr) {
    // IVector may be this cipher's own Vector.
    std::memmove(FVector.data(), IVector, FVector.size());
  } else {
    // Without a given vector, the area as Protect left it is encrypted under the new key, so
    // SetupKey must have run before.
    EncryptBlock(FVector.data());
  }
  FFeedback = FVector;
  SetStateFlag(kInitialized, true);
}

// FBuffer receives the last feedback before the rewind; when nothing has moved the feedback, it
// keeps its contents.
void TCipher::Done() {
  if (FFeedback == FVector) return;
  FBuffer = FFeedback;
  FFeedback = FVector;
}

void TCipher::Protect() {
  SetStateFlag(kHasHashKey, false);
  SetStateFlag(kInitialized, false);
  ClearKey();
  WipeAreas();
}

void TCipher::WipeAreas() {
  ProtectArea(FBuffer.data(), FBuffer.size(), 0);
  ProtectArea(FVector.data(), FVector.size(), VectorPattern);
  ProtectArea(FFeedback.data(), FFeedback.size(), VectorPattern);
}

void TCipher::EncodeBuffer(const void* Source, void* Dest, std::int32_t DataSize) {
  CheckInitialized();
  TCipherChaining(*this, FFeedback.data(), FBuffer.data())
      .Encode(FMode, static_cast<const std::uint8_t*>(Source), static_cast<std::uint8_t*>(Dest), DataSize);
}

void TCipher::DecodeBuffer(const void* Source, void* Dest, std::int32_t DataSize) {
  CheckInitialized();
  TCipherChaining(*this, FFeedback.data(), FBuffer.data())
      .Decode(FMode, static_cast<const std::uint8_t*>(Source), static_cast<std::uint8_t*>(Dest), DataSize);
}

void TCipher::BeginCoding(TPAction Action) {
  CheckInitialized();
  PrepareFor(Action);
  TProtection::BeginCoding(Action);
}

void TCipher::EndCoding(TPAction Action) {
  TProtection::EndCoding(Action);
  PrepareFor(Action);
}

void TCipher::PrepareFor(TPAction Action) {
  if (Action == paCalc) return;
  if (Action == paWipe) {
    // Wiping starts from disturbed feedback instead of the vector; the Done of a later encode or
    // decode restores it.
    XorRandomBytes(FFeedback.data(), FFeedback.size());
  } else {
    Done();
  }
}

// Decoding mirrors encoding: the cipher layer goes on last and must come off first. An action
// outside Actions skips only this cipher's step, not the inherited one.
void TCipher::CodeBlock(void* Buffer, std::int32_t Size, TPAction Action) {
  if (Action == paDecode) {
    if (Actions().Contains(Action)) DecodeBuffer(Buffer, Buffer, Size);
    TProtection::CodeBlock(Buffer, Size, Action);
  } else {
    TProtection::CodeBlock(Buffer, Size, Action);
    if (Actions().Contains(Action)) EncodeBuffer(Buffer, Buffer, Size);
  }
}

void TCipher::SetStateFlag(std::uint32_t Flag, bool Value) {
  if (Value) {
    FFlags |= Flag;
  } else {
    FFlags &= ~Flag;
  }
}

void TCipher::CheckInitialized() const {
  if (!Initialized()) {
    throw ECipherException(kNotInitialized,
                           plat::Format("%s is not initialized call Init() or InitKey() before.", {ClassName()}));
  }
}

std::int32_t TCipher::MaxKeySize(TCipherClass CipherClass) { return CipherClass({}, nullptr)->KeySize(); }

bool TCipher::SelfTest(TCipherClass CipherClass) {
  std::shared_ptr<TCipher> cipher = CipherClass({}, nullptr);
  cipher->SetMode(cmCTS);
  cipher->Init(SelfTestBlock, std::min<std::int32_t>(sizeof(SelfTestBlock), cipher->KeySize()), nullptr);
  std::uint8_t work[sizeof(SelfTestBlock)];
  cipher->EncodeBuffer(SelfTestBlock, work, sizeof(work));
  const std::string_view expected = cipher->GetSelfTestData();
  bool passed = expected.size() == sizeof(work) && std::memcmp(work, expected.data(), sizeof(work)) == 0;
  // Rewinds to the vector the encoding started from; otherwise decoding would begin with the
  // feedback left at its end.
  cipher->Done();
  cipher->DecodeBuffer(work, work, sizeof(work));
  passed = passed && std::memcmp(work, SelfTestBlock, sizeof(work)) == 0;
  explicit_bzero(work, sizeof(work));
  return passed;
}

}  // namespace qdb
