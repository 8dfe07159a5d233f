#include "engine/foundation/compression/PPMModel.h"

#include <algorithm>
#include <cstring>

namespace qdb {

namespace {

constexpr unsigned kMaxFreq = 124;
constexpr unsigned kIntBits = 7;
constexpr unsigned kPeriodBits = 7;
constexpr unsigned kTotBits = kIntBits + kPeriodBits;
constexpr unsigned kInterval = 1u << kIntBits;
constexpr unsigned kBinScale = 1u << kTotBits;

constexpr std::uint8_t kExpEscape[16] = {25, 14, 9, 7, 5, 5, 4, 4, 4, 3, 3, 3, 2, 2, 2, 2};
constexpr std::uint16_t kInitBinEsc[8] = {0x3CDD, 0x1F3F, 0x59BF, 0x48F3, 0x64A1, 0x5ABC, 0x6632, 0x6051};

// The rounded mean that an adaptive binary probability moves by.
unsigned GetMean(unsigned Summ) { return (Summ + (1u << (kPeriodBits - 2))) >> kPeriodBits; }

}  // namespace

void TPPMModel::TSEE2Context::Init(unsigned InitVal) {
  Shift = kPeriodBits - 4;
  Summ = static_cast<std::uint16_t>(InitVal << Shift);
  Count = 4;
}

unsigned TPPMModel::TSEE2Context::GetMean() {
  const unsigned mean = Summ >> Shift;
  Summ = static_cast<std::uint16_t>(Summ - mean);
  return mean + (mean == 0);
}

void TPPMModel::TSEE2Context::Update() {
  if (Shift < kPeriodBits && --Count == 0) {
    Summ = static_cast<std::uint16_t>(Summ + Summ);
    Count = static_cast<std::uint8_t>(3 << Shift++);
  }
}

TPPMModel::TPPMModel(TPPMSubAllocator& Memory) : FMemory(Memory) {
  FNS2BSIndx[0] = 2 * 0;
  FNS2BSIndx[1] = 2 * 1;
  std::memset(FNS2BSIndx + 2, 2 * 2, 9);
  std::memset(FNS2BSIndx + 11, 2 * 3, 256 - 11);
  unsigned i = 0;
  for (; i < 3; ++i) FNS2Indx[i] = static_cast<std::uint8_t>(i);
  for (unsigned m = i, k = 1, step = 1; i < 256; ++i) {
    FNS2Indx[i] = static_cast<std::uint8_t>(m);
    if (--k == 0) {
      k = ++step;
      ++m;
    }
  }
  std::memset(FHB2Flag, 0, 0x40);
  std::memset(FHB2Flag + 0x40, 0x08, 0x100 - 0x40);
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

void TPPMModel::Start(int MaxOrder) {
  FMaxOrder = MaxOrder;
  FEscCount = 1;
  FInitEsc = 0;
  FNumMasked = 0;
  FHiBitsFlag = 0;
  FRestartCount = 0;
  RestartModel();
  FDummySEE2Cont = {0, kPeriodBits, 0};
}

// An order-0 context with all 256 symbols once, and the estimators at their start.
void TPPMModel::RestartModel() {
  std::memset(FCharMask, 0, sizeof FCharMask);
  FMemory.Init();
  FInitRL = -std::min(FMaxOrder, 12) - 1;
  FMinContext = FMaxContext = FMemory.AllocContext();
  SetSuffix(FMinContext, 0);
  FOrderFall = FMaxOrder;
  SetNumStats(FMinContext, 256);
  SetSummFreq(FMinContext, 256 + 1);
  FFoundState = FMemory.AllocUnits(256 / 2);
  SetStats(FMinContext, FFoundState);
  for (unsigned i = 0; i < 256; ++i) WriteState(FFoundState + i * kStateSize, {static_cast<std::uint8_t>(i), 1, 0});
  FRunLength = FInitRL;
  FPrevSuccess = 0;
  for (unsigned i = 0; i < 128; ++i)
    for (unsigned k = 0; k < 8; ++k)
      for (unsigned m = 0; m < 64; m += 8) FBinSumm[i][k + m] = static_cast<std::uint16_t>(kBinScale - kInitBinEsc[k] / (i + 2));
  for (unsigned i = 0; i < 25; ++i)
    for (unsigned k = 0; k < 16; ++k) FSEE2Cont[i][k].Init(5 * i + 10);
}

void TPPMModel::ClearMask() {
  FEscCount = 1;
  std::memset(FCharMask, 0, sizeof FCharMask);
}

// The probability of a binary context's symbol, chosen by its frequency, the size of
// the suffix, the last outcome, the high bits of the previous and of this symbol,
// and whether a run is going on.
std::uint16_t& TPPMModel::BinSumm(TPPMRef State) {
  FHiBitsFlag = FHB2Flag[Symbol(FFoundState)];
  return FBinSumm[Freq(State) - 1][FPrevSuccess + FNS2BSIndx[NumStats(Suffix(FMinContext)) - 1] + FHiBitsFlag +
                                   2 * FHB2Flag[Symbol(State)] + ((FRunLength >> 26) & 0x20)];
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
                      2 * (SummFreq(FMinContext) < 11 * ns) + 4 * (FNumMasked > Diff) + FHiBitsFlag;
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
  FRunLength = FInitRL;
}

// After a symbol: follow its successor when it is a context at the longest order,
// else grow the model.
void TPPMModel::NextContext() {
  const TPPMRef successor = Successor(FFoundState);
  if (FOrderFall == 0 && successor > FMemory.Text()) {
    FMinContext = FMaxContext = successor;
    return;
  }
  UpdateModel();
  if (FEscCount == 0) ClearMask();
}

// Creates the missing contexts of one order more along the suffix chain, each with
// the symbol that followed in the text, and links them as successors. 0 when the
// memory is exhausted.
TPPMRef TPPMModel::CreateSuccessors(bool Skip) {
  TPPMRef context = FMinContext;
  const TPPMRef upBranch = Successor(FFoundState);
  const unsigned foundSymbol = Symbol(FFoundState);
  TPPMRef states[kMaxOrder + 1];
  unsigned count = 0;
  if (!Skip) states[count++] = FFoundState;
  while (Suffix(context)) {
    context = Suffix(context);
    TPPMRef s = OneState(context);
    if (NumStats(context) != 1) {
      s = Stats(context);
      while (Symbol(s) != foundSymbol) s += kStateSize;
    }
    if (Successor(s) != upBranch) {
      context = Successor(s);
      break;
    }
    if (count == kMaxOrder + 1) return 0;  // a chain longer than any order: treat as full
    states[count++] = s;
  }
  if (count == 0) return context;

  TState up{FMemory.Get8(upBranch), 0, upBranch + 1};
  if (NumStats(context) == 1) {
    up.Freq = static_cast<std::uint8_t>(Freq(OneState(context)));
  } else {
    TPPMRef s = Stats(context);
    while (Symbol(s) != up.Symbol) s += kStateSize;
    const std::uint32_t cf = Freq(s) - 1;
    const std::uint32_t s0 = SummFreq(context) - NumStats(context) - cf;
    up.Freq = static_cast<std::uint8_t>(1 + ((2 * cf <= s0) ? (5 * cf > s0) : ((2 * cf + 3 * s0 - 1) / (2 * s0))));
  }
  do {
    const TPPMRef child = FMemory.AllocContext();
    if (!child) return 0;
    SetNumStats(child, 1);
    WriteState(OneState(child), up);
    SetSuffix(child, context);
    SetSuccessor(states[--count], child);
    context = child;
  } while (count != 0);
  return context;
}

void TPPMModel::UpdateModel() {
  const TState found = ReadState(FFoundState);
  // The symbol gains in the next shorter context too.
  if (found.Freq < kMaxFreq / 4 && Suffix(FMinContext)) {
    const TPPMRef context = Suffix(FMinContext);
    if (NumStats(context) == 1) {
      const TPPMRef s = OneState(context);
      if (Freq(s) < 32) SetFreq(s, Freq(s) + 1);
    } else {
      TPPMRef s = Stats(context);
      if (Symbol(s) != found.Symbol) {
        do s += kStateSize;
        while (Symbol(s) != found.Symbol);
        if (Freq(s) >= Freq(s - kStateSize)) {
          SwapStates(s, s - kStateSize);
          s -= kStateSize;
        }
      }
      if (Freq(s) < kMaxFreq - 9) {
        SetFreq(s, Freq(s) + 2);
        SetSummFreq(context, SummFreq(context) + 2);
      }
    }
  }

  if (FOrderFall == 0) {
    FMinContext = FMaxContext = CreateSuccessors(true);
    if (!FMinContext) return RestartAfterMemoryFull();
    SetSuccessor(FFoundState, FMinContext);
    return;
  }

  FMemory.PutText(found.Symbol);
  TPPMRef successor = FMemory.Text();
  if (FMemory.Text() >= FMemory.UnitsStart()) return RestartAfterMemoryFull();

  TPPMRef foundSuccessor = found.Successor;
  if (foundSuccessor) {
    if (foundSuccessor <= FMemory.Text()) {  // still a position in the text
      foundSuccessor = CreateSuccessors(false);
      if (!foundSuccessor) return RestartAfterMemoryFull();
    }
    if (--FOrderFall == 0) {
      successor = foundSuccessor;
      if (FMaxContext != FMinContext) FMemory.TextBack();
    }
  } else {
    SetSuccessor(FFoundState, successor);
    foundSuccessor = FMinContext;
  }

  // Add the symbol to every longer context it escaped from.
  const unsigned ns = NumStats(FMinContext);
  const std::uint32_t s0 = SummFreq(FMinContext) - ns - (found.Freq - 1u);
  for (TPPMRef context = FMaxContext; context != FMinContext; context = Suffix(context)) {
    const unsigned ns1 = NumStats(context);
    if (ns1 != 1) {
      if ((ns1 & 1) == 0) {
        const TPPMRef stats = FMemory.ExpandUnits(Stats(context), ns1 >> 1);
        if (!stats) return RestartAfterMemoryFull();
        SetStats(context, stats);
      }
      const unsigned summ = SummFreq(context);
      SetSummFreq(context, summ + (2 * ns1 < ns) + 2 * ((4 * ns1 <= ns) & (summ <= 8 * ns1)));
    } else {
      const TPPMRef stats = FMemory.AllocUnits(1);
      if (!stats) return RestartAfterMemoryFull();
      TState only = ReadState(OneState(context));
      only.Freq = static_cast<std::uint8_t>(only.Freq < kMaxFreq / 4 - 1 ? only.Freq * 2 : kMaxFreq - 4);
      WriteState(stats, only);
      SetStats(context, stats);
      SetSummFreq(context, only.Freq + FInitEsc + (ns > 3));
    }
    std::uint32_t cf = 2 * std::uint32_t(found.Freq) * (SummFreq(context) + 6);
    const std::uint32_t sf = s0 + SummFreq(context);
    if (cf < 6 * sf) {
      cf = 1 + (cf > sf) + (cf >= 4 * sf);
      SetSummFreq(context, SummFreq(context) + 3);
    } else {
      cf = 4 + (cf >= 9 * sf) + (cf >= 12 * sf) + (cf >= 15 * sf);
      SetSummFreq(context, SummFreq(context) + cf);
    }
    WriteState(Stats(context) + ns1 * kStateSize, {found.Symbol, static_cast<std::uint8_t>(cf), successor});
    SetNumStats(context, ns1 + 1);
  }
  FMaxContext = FMinContext = foundSuccessor;
}

void TPPMModel::RestartAfterMemoryFull() {
  RestartModel();
  FEscCount = 0;
  ++FRestartCount;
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
    ++FRunLength;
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
    FRunLength += FPrevSuccess;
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
  FHiBitsFlag = FHB2Flag[Symbol(FFoundState)];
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
  NextContext();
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
  NextContext();
  Coder.Normalize();
  return symbol;
}

}  // namespace qdb
