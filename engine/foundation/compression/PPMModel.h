#pragma once
// TPPMModel: the context model of the PPM coder, PPMd variant G (Shkarin's PPM with
// information inheritance). It predicts each byte from the contexts of up to MaxOrder
// preceding bytes, escaping to shorter contexts when the byte has not been seen in a
// longer one; binary contexts (one symbol) and the escape frequencies of partly
// masked contexts are estimated adaptively (secondary escape estimation). When the
// model memory is exhausted the model starts again from the beginning; encoder and
// decoder do so at the same symbol.
//
// In the arena, a context is 12 bytes: NumStats (u16), SummFreq (u16), Stats (u32
// ref), Suffix (u32 ref); a context with one symbol keeps that symbol's state in
// place of SummFreq and Stats. A context with NumStats 0 is pending: not built yet,
// its state records the symbol that followed it in the input and the pending context
// after that, so that a chain of pending contexts is the recent input. A state is 6
// bytes: Symbol, Freq, Successor (u32 ref to a context, real or pending).
//
// The model trusts its own structure, which any sequence of bytes keeps; where a
// broken structure would make it read outside its tables, it reports the coding as
// failed instead (damaged input never gets that far, but the checks cost little).

#include <cstdint>

#include "engine/foundation/compression/PPMRangeCoder.h"
#include "engine/foundation/compression/PPMSubAllocator.h"

namespace qdb {

class TPPMModel {
public:
  // The symbol that ends the data: it escapes from every context.
  static constexpr int kEndSymbol = -1;
  // What DecodeSymbol gives for data that no encoder produced.
  static constexpr int kCorrupt = -2;
  static constexpr int kMinOrder = 2;
  static constexpr int kMaxOrder = 16;

  // The model lives in Memory, which must hold a started arena.
  explicit TPPMModel(TPPMSubAllocator& Memory);

  // A fresh model with contexts of up to MaxOrder (kMinOrder to kMaxOrder) bytes.
  void Start(int MaxOrder);
  // Codes Symbol (a byte, or kEndSymbol) and learns it; false when the coder fails.
  bool EncodeSymbol(TPPMRangeEncoder& Coder, int Symbol);
  // The next byte, kEndSymbol at the end, or kCorrupt.
  int DecodeSymbol(TPPMRangeDecoder& Coder);

  // How often the model has started again because its memory was full.
  std::int64_t RestartCount() const { return FRestartCount; }

private:
  // Secondary escape estimation for contexts whose symbols are partly masked.
  struct TSEE2Context {
    std::uint16_t Summ;
    std::uint8_t Shift;
    std::uint8_t Count;
    void Init(unsigned InitVal);
    unsigned GetMean();
    void Update();
  };
  struct TState {
    std::uint8_t Symbol;
    std::uint8_t Freq;
    TPPMRef Successor;
  };
  static constexpr std::uint32_t kStateSize = 6;
  // What an update gives: done, or the memory ran out and the model must start
  // again, or the model's structure is broken.
  enum class TUpdate { Done, MemoryFull, Broken };

  // Context fields.
  unsigned NumStats(TPPMRef Context) const { return FMemory.Get16(Context); }
  void SetNumStats(TPPMRef Context, unsigned Value) { FMemory.Put16(Context, Value); }
  unsigned SummFreq(TPPMRef Context) const { return FMemory.Get16(Context + 2); }
  void SetSummFreq(TPPMRef Context, unsigned Value) { FMemory.Put16(Context + 2, Value); }
  TPPMRef Stats(TPPMRef Context) const { return FMemory.Get32(Context + 4); }
  void SetStats(TPPMRef Context, TPPMRef Value) { FMemory.Put32(Context + 4, Value); }
  TPPMRef Suffix(TPPMRef Context) const { return FMemory.Get32(Context + 8); }
  void SetSuffix(TPPMRef Context, TPPMRef Value) { FMemory.Put32(Context + 8, Value); }
  static TPPMRef OneState(TPPMRef Context) { return Context + 2; }
  bool IsPending(TPPMRef Context) const { return NumStats(Context) == 0; }
  // The state of Symbol in a real context; 0 when it has none.
  TPPMRef FindState(TPPMRef Context, unsigned Symbol) const;

  // State fields.
  unsigned Symbol(TPPMRef State) const { return FMemory.Get8(State); }
  void SetSymbol(TPPMRef State, unsigned Value) { FMemory.Put8(State, static_cast<std::uint8_t>(Value)); }
  unsigned Freq(TPPMRef State) const { return FMemory.Get8(State + 1); }
  void SetFreq(TPPMRef State, unsigned Value) { FMemory.Put8(State + 1, static_cast<std::uint8_t>(Value)); }
  TPPMRef Successor(TPPMRef State) const { return FMemory.Get32(State + 2); }
  void SetSuccessor(TPPMRef State, TPPMRef Value) { FMemory.Put32(State + 2, Value); }
  TState ReadState(TPPMRef State) const { return {FMemory.Get8(State), FMemory.Get8(State + 1), Successor(State)}; }
  void WriteState(TPPMRef State, const TState& Value);
  void SwapStates(TPPMRef A, TPPMRef B);

  void RestartModel();
  void StartContextChain(TPPMRef Root);
  void ClearMask();
  std::uint16_t& BinSumm(TPPMRef State);
  TSEE2Context* MakeEscFreq2(unsigned Diff, TPPMSubRange& Range);
  void Rescale();
  void Update1(TPPMRef State);
  void Update2(TPPMRef State);
  bool NextContext();
  bool UpdateSuffixFreq(const TState& Found);
  TUpdate AddSymbolToEscapedContexts(const TState& Found, TPPMRef NewSuccessor);
  TUpdate MakeRoot(int Skip);
  TUpdate UpdateModel();

  void EncodeBinSymbol(int Symbol, TPPMSubRange& Range);
  void EncodeSymbol1(int Symbol, TPPMSubRange& Range);
  void EscapeFromSymbol1(TPPMRef Last, std::uint32_t Sum, TPPMSubRange& Range);
  // The unmasked states of the current context, in table order.
  struct TUnmaskedStates {
    TPPMRef State[256];
    unsigned Count;
    std::uint32_t Total;
  };
  TSEE2Context* PrepareSymbol2(TUnmaskedStates& Unmasked, TPPMSubRange& Range);
  void CodeSymbol2(const TUnmaskedStates& Unmasked, unsigned Index, TSEE2Context* See, TPPMSubRange& Range);
  void EncodeSymbol2(int Symbol, TPPMSubRange& Range);
  bool DecodeBinSymbol(TPPMRangeDecoder& Coder, TPPMSubRange& Range);
  bool DecodeSymbol1(TPPMRangeDecoder& Coder, TPPMSubRange& Range);
  bool DecodeSymbol2(TPPMRangeDecoder& Coder, TPPMSubRange& Range);

  TPPMSubAllocator& FMemory;

  // Fixed tables.
  std::uint8_t FNS2Indx[256];
  std::uint8_t FNS2BSIndx[256];

  TSEE2Context FSEE2Cont[43][8];
  TSEE2Context FDummySEE2Cont;
  std::uint16_t FBinSumm[128][16];
  std::uint8_t FCharMask[256];

  TPPMRef FMinContext = 0;
  TPPMRef FMedContext = 0;
  TPPMRef FMaxContext = 0;
  TPPMRef FFoundState = 0;
  int FMaxOrder = 0;
  int FOrderFall = 0;
  unsigned FInitEsc = 0;
  unsigned FNumMasked = 0;
  std::uint8_t FEscCount = 0;
  std::uint8_t FPrevSuccess = 0;
  std::int64_t FRestartCount = 0;
};

}  // namespace qdb
