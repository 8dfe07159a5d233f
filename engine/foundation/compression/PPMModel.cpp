#include "engine/foundation/compression/PPMModel.h"

#include <cstring>

namespace qdb {

namespace {

constexpr unsigned kMaxFreq = 124;
// A symbol gains in the next shorter context only while its frequency is below these.
constexpr unsigned kSuffixGainLimit = kMaxFreq / 4;
constexpr unsigned kSuffixFreqLimit = 7 * kMaxFreq / 8;
constexpr unsigned kIntBits = 7;
constexpr unsigned kPeriodBits = 7;
constexpr unsigned kTotBits = kIntBits + kPeriodBits;
constexpr unsigned kInterval = 1u << kIntBits;
constexpr unsigned kBinScale = 1u << kTotBits;

constexpr std::uint8_t kExpEscape[16] = {25, 14, 9, 7, 5, 5, 4, 4, 4, 3, 3, 3, 2, 2, 2, 2};
constexpr std::uint16_t kInitBinEsc[16] = {0x3CDD, 0x1F3F, 0x59BF, 0x48F3, 0x5FFB, 0x5545, 0x63D1, 0x5D9D,
                                           0x64A1, 0x5ABC, 0x6632, 0x6051, 0x68F6, 0x549B, 0x6BCA, 0x3AB0};

// The rounded mean that an adaptive binary probability moves by.
unsigned GetMean(unsigned Summ) { return (Summ + (1u << (kPeriodBits - 2))) >> kPeriodBits; }

}  // namespace

void TPPMModel::TSEE2Context::Init(unsigned InitVal) {
  Shift = kPeriodBits - 4;
  Summ = static_cast<std::uint16_t>(InitVal << Shift);
  Count = 3;
}

// The estimate keeps only its low 10 bits, and is never 0.
unsigned TPPMModel::TSEE2Context::GetMean() {
  const unsigned mean = Summ >> Shift;
  Summ = static_cast<std::uint16_t>(Summ - mean);
  const unsigned kept = mean & 0x3FF;
  return kept + (kept == 0);
}

void TPPMModel::TSEE2Context::Update() {
  if (Shift < kPeriodBits && --Count == 0) {
    Summ = static_cast<std::uint16_t>(Summ + Summ);
    Count = static_cast<std::uint8_t>(3 << Shift++);
  }
}

// The binary-context column grows with the suffix's size: 2 per symbol up to 6, then
// one column for up to 50 and one above. The escape estimators' row grows with the
// unmasked symbols: one each up to 4, then by pairs, fours and eights.
TPPMModel::TPPMModel(TPPMSubAllocator& Memory) : FMemory(Memory) {
  for (unsigned n = 0; n < 256; ++n) {
    FNS2BSIndx[n] = static_cast<std::uint8_t>(n < 6 ? 2 * n : n < 50 ? 12 : 14);
    FNS2Indx[n] = static_cast<std::uint8_t>(n < 4    ? n
                                            : n < 12 ? 4 + (n - 4) / 2
                                            : n < 44 ? 8 + (n - 12) / 4
                                                     : 16 + (n - 44) / 8);
  }
}

void TPPMModel::WriteState(TPPMRef State, const TState& Value) {
  FMemory.Put8(State, Value.Symbol);
  FMemory.Put8(State + 1, Value.Freq);
  SetSuccessor(State, Value.Successor);
}

void TPPMModel::SwapStates(TPPMRef A, TPPMRef B) {
  const TState a = ReadState(A);
  WriteState(A, ReadState(B));
  WriteState(B, a);
}

TPPMRef TPPMModel::FindState(TPPMRef Context, unsigned Symbol) const {
  TPPMRef s = Stats(Context);
  for (unsigned i = NumStats(Context); i > 0; --i, s += kStateSize)
    if (this->Symbol(s) == Symbol) return s;
  return 0;
}

void TPPMModel::Start(int MaxOrder) {
  FMaxOrder = MaxOrder;
  FInitEsc = 0;
  FNumMasked = 0;
  FRestartCount = 0;
  RestartModel();
}

// An order-0 context with all 256 symbols once, a chain of contexts above it as if
// the input had been preceded by zero bytes, and the estimators at their start.
void TPPMModel::RestartModel() {
  FMemory.Init();
  const TPPMRef root = FMemory.AllocContext();
  SetSuffix(root, 0);
  SetNumStats(root, 256);
  SetSummFreq(root, 256 + 1);
  const TPPMRef stats = FMemory.AllocUnits(256 / 2);
  SetStats(root, stats);
  for (unsigned i = 0; i < 256; ++i) WriteState(stats + i * kStateSize, {static_cast<std::uint8_t>(i), 1, 0});
  FPrevSuccess = 0;
  FOrderFall = 1;
  StartContextChain(root);
  for (unsigned i = 0; i < 128; ++i)
    for (unsigned k = 0; k < 16; ++k) FBinSumm[i][k] = static_cast<std::uint16_t>(kBinScale - kInitBinEsc[k] / (i + 2));
  for (unsigned i = 0; i < 43; ++i)
    for (TSEE2Context& see : FSEE2Cont[i]) see.Init(4 * i + 10);
  FDummySEE2Cont = {0, kPeriodBits, 0};
  ClearMask();
}

// MaxOrder contexts on the symbol 0 above Root, the last one pending; coding starts
// in the one below it.
void TPPMModel::StartContextChain(TPPMRef Root) {
  TPPMRef suffix = Root;
  TPPMRef state = Stats(Root);
  TPPMRef context = 0;
  for (int order = 1;; ++order) {
    context = FMemory.AllocContext();
    SetNumStats(context, 1);
    SetSuffix(context, suffix);
    SetSuccessor(state, context);
    if (order == FMaxOrder) break;
    state = OneState(context);
    SetSymbol(state, 0);
    SetFreq(state, 1);
    suffix = context;
  }
  SetNumStats(context, 0);
  FMaxContext = context;
  FMinContext = FMedContext = suffix;
}

void TPPMModel::ClearMask() {
  FEscCount = 1;
  std::memset(FCharMask, 0, sizeof FCharMask);
}

// The probability of a binary context's symbol, chosen by its frequency, the size of
// the suffix and the last outcome.
std::uint16_t& TPPMModel::BinSumm(TPPMRef State) {
  return FBinSumm[Freq(State) - 1][FPrevSuccess + FNS2BSIndx[NumStats(Suffix(FMinContext)) - 1]];
}

// The escape frequency of the current context after Diff of its symbols are left
// unmasked, from the estimator of similar contexts; the order-0 context with all 256
// symbols escapes with frequency 1.
TPPMModel::TSEE2Context* TPPMModel::MakeEscFreq2(unsigned Diff, TPPMSubRange& Range) {
  const unsigned ns = NumStats(FMinContext);
  if (ns == 256) {
    Range.Scale = 1;
    return &FDummySEE2Cont;
  }
  TSEE2Context* see = FSEE2Cont[FNS2Indx[Diff - 1]] +
                      (static_cast<int>(Diff) < static_cast<int>(NumStats(Suffix(FMinContext))) - static_cast<int>(ns)) +
                      2 * (SummFreq(FMinContext) < 11 * ns) + 4 * (FNumMasked > Diff);
  Range.Scale = see->GetMean();
  return see;
}

// Halves the frequencies of the current context (keeping them in descending order
// with the found symbol first), drops symbols that reach zero, and shrinks the
// symbol table to match.
void TPPMModel::Rescale() {
  const TPPMRef context = FMinContext;
  const TPPMRef stats = Stats(context);
  const unsigned oldNS = NumStats(context);
  TPPMRef s = FFoundState;
  {
    const TState found = ReadState(s);
    for (; s != stats; s -= kStateSize) WriteState(s, ReadState(s - kStateSize));
    WriteState(s, found);
  }
  int escFreq = static_cast<int>(SummFreq(context)) - static_cast<int>(Freq(s));
  const unsigned adder = FOrderFall != 0;
  SetFreq(s, (Freq(s) + 4 + adder) >> 1);
  unsigned sumFreq = Freq(s);
  unsigned i = oldNS - 1;
  do {
    s += kStateSize;
    escFreq -= static_cast<int>(Freq(s));
    SetFreq(s, (Freq(s) + adder) >> 1);
    sumFreq += Freq(s);
    if (Freq(s) > Freq(s - kStateSize)) {
      const TState moving = ReadState(s);
      TPPMRef at = s;
      do {
        WriteState(at, ReadState(at - kStateSize));
        at -= kStateSize;
      } while (at != stats && moving.Freq > Freq(at - kStateSize));
      WriteState(at, moving);
    }
  } while (--i);
  if (Freq(s) == 0) {
    do {
      ++i;
      s -= kStateSize;
    } while (Freq(s) == 0);
    escFreq += static_cast<int>(i);
    SetNumStats(context, oldNS - i);
    if (NumStats(context) == 1) {
      TState only = ReadState(stats);
      do {
        only.Freq = static_cast<std::uint8_t>(only.Freq - (only.Freq >> 1));
        escFreq >>= 1;
      } while (escFreq > 1);
      FMemory.FreeUnits(stats, (oldNS + 1) >> 1);
      FFoundState = OneState(context);
      WriteState(FFoundState, only);
      return;
    }
    const unsigned oldNU = (oldNS + 1) >> 1, newNU = (NumStats(context) + 1) >> 1;
    if (oldNU != newNU) SetStats(context, FMemory.ShrinkUnits(stats, oldNU, newNU));
  }
  SetSummFreq(context, sumFreq + static_cast<unsigned>(escFreq - (escFreq >> 1)));
  FFoundState = Stats(context);
}

// The found symbol of a context that was coded without escape gains 4 and moves ahead
// of a less frequent neighbour.
void TPPMModel::Update1(TPPMRef State) {
  FFoundState = State;
  SetFreq(State, Freq(State) + 4);
  SetSummFreq(FMinContext, SummFreq(FMinContext) + 4);
  if (Freq(State) > Freq(State - kStateSize)) {
    SwapStates(State, State - kStateSize);
    FFoundState = State - kStateSize;
    if (Freq(FFoundState) > kMaxFreq) Rescale();
  }
}

// The found symbol of a context reached after escapes.
void TPPMModel::Update2(TPPMRef State) {
  FFoundState = State;
  SetFreq(State, Freq(State) + 4);
  SetSummFreq(FMinContext, SummFreq(FMinContext) + 4);
  if (Freq(State) > kMaxFreq) Rescale();
  ++FEscCount;
}

// After a symbol: at the longest order, follow its successor when that is built;
// else grow the model, starting it again when its memory is full. False when the
// model's structure is broken.
bool TPPMModel::NextContext() {
  if (FOrderFall == 0) {
    const TPPMRef successor = Successor(FFoundState);
    if (!successor) return false;
    if (!IsPending(successor)) {
      FMinContext = FMedContext = successor;
      return true;
    }
  }
  switch (UpdateModel()) {
    case TUpdate::Broken:
      return false;
    case TUpdate::MemoryFull:
      RestartModel();
      FEscCount = 0;
      ++FRestartCount;
      break;
    case TUpdate::Done:
      break;
  }
  if (FEscCount == 0) ClearMask();
  return true;
}

// The found symbol gains in the next shorter context too, moving one place ahead
// there when it has caught up with its neighbour.
bool TPPMModel::UpdateSuffixFreq(const TState& Found) {
  const TPPMRef context = Suffix(FMinContext);
  if (Found.Freq >= kSuffixGainLimit || !context) return true;
  if (NumStats(context) == 1) {
    const TPPMRef s = OneState(context);
    if (Freq(s) < 32) SetFreq(s, Freq(s) + 1);
    return true;
  }
  TPPMRef s = FindState(context, Found.Symbol);
  if (!s) return false;
  if (s != Stats(context) && Freq(s) >= Freq(s - kStateSize)) {
    SwapStates(s, s - kStateSize);
    s -= kStateSize;
  }
  if (Freq(s) < kSuffixFreqLimit) {
    SetFreq(s, Freq(s) + 2);
    SetSummFreq(context, SummFreq(context) + 2);
  }
  return true;
}

// Adds the found symbol, leading to NewSuccessor, to every context it escaped from,
// from the longest down; its frequency there is estimated from how it fared in the
// context where it was found.
TPPMModel::TUpdate TPPMModel::AddSymbolToEscapedContexts(const TState& Found, TPPMRef NewSuccessor) {
  const unsigned ns = NumStats(FMinContext);
  const std::uint32_t s0 = SummFreq(FMinContext) - ns - (Found.Freq - 1u);
  for (TPPMRef context = FMedContext; context != FMinContext; context = Suffix(context)) {
    if (!context) return TUpdate::Broken;
    const unsigned m = NumStats(context);
    if (m >= 2) {
      if (m % 2 == 0) {
        const TPPMRef stats = FMemory.ExpandUnits(Stats(context), m / 2);
        if (!stats) return TUpdate::MemoryFull;
        SetStats(context, stats);
      }
      const unsigned summ = SummFreq(context);
      SetSummFreq(context, summ + (2 * m < ns) + 2 * ((4 * m <= ns) & (summ <= 8 * m)));
    } else {
      const TPPMRef stats = FMemory.AllocUnits(1);
      if (!stats) return TUpdate::MemoryFull;
      TState only = ReadState(OneState(context));
      only.Freq = static_cast<std::uint8_t>(only.Freq < kMaxFreq / 4 - 1 ? only.Freq * 2 : kMaxFreq - 4);
      WriteState(stats, only);
      SetStats(context, stats);
      SetSummFreq(context, only.Freq + FInitEsc + (ns > 3));
    }
    const std::uint32_t cf = 2 * std::uint32_t(Found.Freq) * (SummFreq(context) + 6);
    const std::uint32_t sf = s0 + SummFreq(context);
    std::uint32_t freq;
    if (cf < 6 * sf) {
      freq = 1 + (cf > sf) + (cf >= 4 * sf);
      SetSummFreq(context, SummFreq(context) + 3);
    } else {
      freq = 4 + (cf >= 9 * sf) + (cf >= 12 * sf) + (cf >= 15 * sf);
      SetSummFreq(context, SummFreq(context) + freq);
    }
    WriteState(Stats(context) + m * kStateSize, {Found.Symbol, static_cast<std::uint8_t>(freq), NewSuccessor});
    SetNumStats(context, m + 1);
  }
  return TUpdate::Done;
}

// The found state's successor is pending: builds the binary contexts missing between
// it and the contexts below that already exist, each holding the symbol that
// followed in the input. Skip 0 builds one for the found state itself; skip 2 starts
// one order lower. At the longest order the pending context itself becomes real.
TPPMModel::TUpdate TPPMModel::MakeRoot(int Skip) {
  const TPPMRef upBranch = Successor(FFoundState);
  const unsigned symbol = Symbol(FFoundState);
  TPPMRef states[kMaxOrder + 1];
  unsigned count = 0;
  if (Skip == 0) states[count++] = FFoundState;
  TPPMRef context = Skip == 2 ? Suffix(FMinContext) : FMinContext;
  TPPMRef base = FMinContext;
  if (Skip != 0 || Suffix(FMinContext))
    for (;;) {
      context = Suffix(context);
      if (!context) return TUpdate::Broken;
      const TPPMRef s = NumStats(context) == 1 ? OneState(context) : FindState(context, symbol);
      if (!s) return TUpdate::Broken;
      if (Successor(s) != upBranch) {
        base = Successor(s);
        break;
      }
      if (count == kMaxOrder + 1) return TUpdate::Broken;
      states[count++] = s;
      if (!Suffix(context)) {
        base = context;
        break;
      }
    }
  if (!base || IsPending(base)) return TUpdate::Broken;

  const TPPMRef up = OneState(upBranch);
  if (NumStats(base) == 1) {
    SetFreq(up, Freq(OneState(base)));
  } else {
    const TPPMRef s = FindState(base, Symbol(up));
    if (!s) return TUpdate::Broken;
    const std::uint32_t cf = Freq(s) - 1;
    const std::uint32_t s0 = SummFreq(base) - NumStats(base) - cf;
    if (2 * cf > s0 && s0 == 0) return TUpdate::Broken;
    SetFreq(up, 1 + ((2 * cf <= s0) ? (5 * cf > s0) : ((2 * cf + 3 * s0 - 1) / (2 * s0))));
  }
  const TState state = ReadState(up);
  while (count != 0) {
    const TPPMRef child = FMemory.AllocContext();
    if (!child) return TUpdate::MemoryFull;
    SetNumStats(child, 1);
    WriteState(OneState(child), state);
    SetSuffix(child, base);
    SetSuccessor(states[--count], child);
    base = child;
  }
  if (FOrderFall == 0) {
    SetNumStats(upBranch, 1);
    SetSuffix(upBranch, base);
  }
  return TUpdate::Done;
}

// Learns the symbol just coded: raises it in the next shorter context, records it in
// the pending input, adds it to the contexts it escaped from and builds the contexts
// that follow it.
TPPMModel::TUpdate TPPMModel::UpdateModel() {
  const TState found = ReadState(FFoundState);
  if (!UpdateSuffixFreq(found)) return TUpdate::Broken;
  if (FOrderFall == 0) {
    const TUpdate made = MakeRoot(2);
    if (made == TUpdate::Done) FMinContext = FMedContext = found.Successor;
    return made;
  }

  TPPMRef successor = found.Successor;
  int skip = 1;
  if (--FOrderFall != 0) {
    successor = FMemory.AllocContext();
    if (!successor) return TUpdate::MemoryFull;
    SetNumStats(successor, 0);
    skip = 0;
  } else if (!successor) {
    return TUpdate::Broken;
  }
  if (IsPending(FMaxContext)) {
    SetSymbol(OneState(FMaxContext), found.Symbol);
    SetSuccessor(OneState(FMaxContext), successor);
  }

  const TUpdate added = AddSymbolToEscapedContexts(found, successor);
  if (added != TUpdate::Done) return added;

  if (found.Successor) {
    if (IsPending(found.Successor)) {
      const TUpdate made = MakeRoot(skip);
      if (made != TUpdate::Done) return made;
    }
    FMinContext = Successor(FFoundState);
  } else {
    SetSuccessor(FFoundState, successor);
    ++FOrderFall;
  }
  FMedContext = FMinContext;
  FMaxContext = successor;
  return TUpdate::Done;
}

void TPPMModel::EncodeBinSymbol(int Symbol, TPPMSubRange& Range) {
  const TPPMRef rs = OneState(FMinContext);
  std::uint16_t& bs = BinSumm(rs);
  if (static_cast<int>(this->Symbol(rs)) == Symbol) {
    FFoundState = rs;
    SetFreq(rs, Freq(rs) + (Freq(rs) < 128));
    Range.LowCount = 0;
    Range.HighCount = bs;
    bs = static_cast<std::uint16_t>(bs + kInterval - GetMean(bs));
    FPrevSuccess = 1;
  } else {
    Range.LowCount = bs;
    bs = static_cast<std::uint16_t>(bs - GetMean(bs));
    Range.HighCount = kBinScale;
    FInitEsc = kExpEscape[bs >> 10];
    FNumMasked = 1;
    FCharMask[this->Symbol(rs)] = FEscCount;
    FPrevSuccess = 0;
    FFoundState = 0;
  }
}

// The context's symbols take [0, sum of their frequencies) of SummFreq in table
// order; the rest is the escape.
void TPPMModel::EncodeSymbol1(int Symbol, TPPMSubRange& Range) {
  const TPPMRef context = FMinContext;
  Range.Scale = SummFreq(context);
  TPPMRef p = Stats(context);
  if (static_cast<int>(this->Symbol(p)) == Symbol) {
    Range.HighCount = Freq(p);
    FPrevSuccess = 2 * Range.HighCount > Range.Scale;
    FFoundState = p;
    SetFreq(p, Freq(p) + 4);
    SetSummFreq(context, SummFreq(context) + 4);
    if (Freq(p) > kMaxFreq) Rescale();
    Range.LowCount = 0;
    return;
  }
  FPrevSuccess = 0;
  std::uint32_t loCnt = Freq(p);
  unsigned i = NumStats(context) - 1;
  while (static_cast<int>(this->Symbol(p += kStateSize)) != Symbol) {
    loCnt += Freq(p);
    if (--i == 0) {
      EscapeFromSymbol1(p, loCnt, Range);
      return;
    }
  }
  Range.LowCount = loCnt;
  Range.HighCount = loCnt + Freq(p);
  Update1(p);
}

// Masks every symbol of the current context (Last is its last state) and codes the
// escape above Sum.
void TPPMModel::EscapeFromSymbol1(TPPMRef Last, std::uint32_t Sum, TPPMSubRange& Range) {
  FNumMasked = NumStats(FMinContext);
  for (unsigned i = 0; i < FNumMasked; ++i) FCharMask[Symbol(Last - i * kStateSize)] = FEscCount;
  FFoundState = 0;
  Range.LowCount = Sum;
  Range.HighCount = Range.Scale;
}

// Only the unmasked symbols take part, in table order, followed by the estimated
// escape: gathers them and sets the scale.
TPPMModel::TSEE2Context* TPPMModel::PrepareSymbol2(TUnmaskedStates& Unmasked, TPPMSubRange& Range) {
  unsigned i = NumStats(FMinContext) - FNumMasked;
  TSEE2Context* see = MakeEscFreq2(i, Range);
  Unmasked.Count = 0;
  Unmasked.Total = 0;
  TPPMRef p = Stats(FMinContext) - kStateSize;
  do {
    do p += kStateSize;
    while (FCharMask[Symbol(p)] == FEscCount);
    Unmasked.Total += Freq(p);
    Unmasked.State[Unmasked.Count++] = p;
  } while (--i);
  Range.Scale += Unmasked.Total;
  return see;
}

// Codes the unmasked symbol at Index, or the escape for an Index of Unmasked.Count.
void TPPMModel::CodeSymbol2(const TUnmaskedStates& Unmasked, unsigned Index, TSEE2Context* See,
                            TPPMSubRange& Range) {
  if (Index == Unmasked.Count) {
    Range.LowCount = Unmasked.Total;
    Range.HighCount = Range.Scale;
    for (unsigned k = 0; k < Unmasked.Count; ++k) FCharMask[Symbol(Unmasked.State[k])] = FEscCount;
    See->Summ = static_cast<std::uint16_t>(See->Summ + Range.Scale);
    FNumMasked = NumStats(FMinContext);
    return;
  }
  std::uint32_t low = 0;
  for (unsigned k = 0; k < Index; ++k) low += Freq(Unmasked.State[k]);
  Range.LowCount = low;
  Range.HighCount = low + Freq(Unmasked.State[Index]);
  See->Update();
  Update2(Unmasked.State[Index]);
}

void TPPMModel::EncodeSymbol2(int Symbol, TPPMSubRange& Range) {
  TUnmaskedStates unmasked;
  TSEE2Context* see = PrepareSymbol2(unmasked, Range);
  unsigned index = 0;
  while (index < unmasked.Count && static_cast<int>(this->Symbol(unmasked.State[index])) != Symbol) ++index;
  CodeSymbol2(unmasked, index, see, Range);
}

bool TPPMModel::DecodeBinSymbol(TPPMRangeDecoder& Coder, TPPMSubRange& Range) {
  const TPPMRef rs = OneState(FMinContext);
  const unsigned bs = BinSumm(rs);
  const std::uint32_t count = Coder.GetCurrentShiftCount(kTotBits);
  if (count >= kBinScale) return false;
  EncodeBinSymbol(count < bs ? static_cast<int>(Symbol(rs)) : kEndSymbol, Range);
  return true;
}

bool TPPMModel::DecodeSymbol1(TPPMRangeDecoder& Coder, TPPMSubRange& Range) {
  const unsigned scale = SummFreq(FMinContext);
  const std::uint32_t count = Coder.GetCurrentCount(scale);
  if (count >= scale) return false;
  TPPMRef p = Stats(FMinContext);
  std::uint32_t hiCnt = Freq(p);
  for (unsigned i = NumStats(FMinContext); hiCnt <= count && --i;) hiCnt += Freq(p += kStateSize);
  EncodeSymbol1(hiCnt > count ? static_cast<int>(Symbol(p)) : kEndSymbol, Range);
  return true;
}

bool TPPMModel::DecodeSymbol2(TPPMRangeDecoder& Coder, TPPMSubRange& Range) {
  TUnmaskedStates unmasked;
  TSEE2Context* see = PrepareSymbol2(unmasked, Range);
  const std::uint32_t count = Coder.GetCurrentCount(Range.Scale);
  if (count >= Range.Scale) return false;
  unsigned index = 0;
  for (std::uint32_t hiCnt = 0; index < unmasked.Count && (hiCnt += Freq(unmasked.State[index])) <= count;) ++index;
  CodeSymbol2(unmasked, index, see, Range);
  return true;
}

bool TPPMModel::EncodeSymbol(TPPMRangeEncoder& Coder, int Symbol) {
  TPPMSubRange range;
  if (NumStats(FMinContext) != 1) {
    EncodeSymbol1(Symbol, range);
    if (!Coder.Encode(range)) return false;
  } else {
    EncodeBinSymbol(Symbol, range);
    if (!Coder.EncodeShift(range, kTotBits)) return false;
  }
  while (!FFoundState) {
    Coder.Normalize();
    do {
      ++FOrderFall;
      FMinContext = Suffix(FMinContext);
      if (!FMinContext) return true;  // escaped past order 0: the end symbol
    } while (NumStats(FMinContext) == FNumMasked);
    EncodeSymbol2(Symbol, range);
    if (!Coder.Encode(range)) return false;
  }
  if (!NextContext()) return false;
  Coder.Normalize();
  return true;
}

int TPPMModel::DecodeSymbol(TPPMRangeDecoder& Coder) {
  TPPMSubRange range;
  const bool decoded = NumStats(FMinContext) != 1 ? DecodeSymbol1(Coder, range) : DecodeBinSymbol(Coder, range);
  if (!decoded || !Coder.RemoveSubrange(range)) return kCorrupt;
  while (!FFoundState) {
    Coder.Normalize();
    do {
      ++FOrderFall;
      FMinContext = Suffix(FMinContext);
      if (!FMinContext) return kEndSymbol;
    } while (NumStats(FMinContext) == FNumMasked);
    if (!DecodeSymbol2(Coder, range) || !Coder.RemoveSubrange(range)) return kCorrupt;
  }
  const int symbol = static_cast<int>(Symbol(FFoundState));
  if (!NextContext()) return kCorrupt;
  Coder.Normalize();
  return symbol;
}

}  // namespace qdb
