#include "KsYaccU.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <limits>
#include <stdexcept>
#include <string>
#include <unordered_map>

#include "KsPool.h"
#include "KsResource.h"

namespace {

[[noreturn]] void ThrowTableRead(const char* name) {
  throw KsException::CreateFmtStr(ksErrYaccTableRead, KsMsg::YaccTableRead, name);
}

[[noreturn]] void ThrowInvalidConflictList(const char* name) {
  throw KsException::CreateFmtStr(ksErrInvalidTable, KsMsg::InvalidTable, name);
}

}  // namespace

// ---------------------------------------------------------------------------
// Parser table

KsYaccTable::KsYaccTable(const char* name) {
  KsTableLoadHook();
  std::unique_ptr<KsResourceStream> stream = KsResourceStream::Open(ResourceName);
  if (!stream) throw std::runtime_error(std::string("resource ") + ResourceName + " not found");
  Load(name, *stream);
}

KsYaccTable::KsYaccTable(const char* name, KsResourceStream& stream) {
  KsTableLoadHook();
  Load(name, stream);
}

KsYaccTable::~KsYaccTable() { Release(); }

void KsYaccTable::Release() {
  fConflictLists.clear();
  fRows.reset();
  fDistinctOf.reset();
  fActionCodes.reset();
  fGotoTargets.reset();
  fActionSpan = fGotoSpan = 0;
  if (fBlock) KsFreeBlock(fBlock, fBlockSize, fHandle);
  fBlock = nullptr;
  fHandle = nullptr;
  fProductions = nullptr;
}

// Reads the whole block, checks the header, then everything the parser will
// follow. A failure leaves nothing allocated.
void KsYaccTable::Load(const char* name, KsResourceStream& stream) {
  const std::size_t size = stream.Seek(0, KsSeekOrigin::End);
  stream.Seek(0);
  if (size > std::numeric_limits<uint32_t>::max()) ThrowTableRead(name);
  try {
    fBlockSize = static_cast<uint32_t>(size);
    fBlock = static_cast<unsigned char*>(KsAllocBlock(size ? size : 1, fHandle));
    if (stream.Read(fBlock, size) != size) ThrowTableRead(name);
    if (size < 4 || static_cast<int32_t>(KsRead32(fBlock)) != KsYaccMagic) ThrowTableRead(name);
    if (size < KsYaccHeaderSize) ThrowTableRead(name);

    const uint32_t counts = KsRead32(fBlock + 4);
    fProductionCount = counts & 0xFFFF;
    fConflictListCount = counts >> 16;
    fStateCount = KsRead32(fBlock + 8);
    // Header, offset table and production table must fit 65,535 bytes;
    // summed in 64 bits so that no state count wraps around.
    const uint64_t fixedPart = uint64_t{fProductionCount} * 8 + KsYaccHeaderSize + uint64_t{fStateCount} * 4;
    if (fixedPart > 65535) throw KsException(ksErrYaccTableTooBig, KsMsg::YaccTableTooBig);

    if (fStateCount == 0) ThrowTableRead(name);  // state 0 is the start state
    if (KsYaccHeaderSize + uint64_t{fStateCount} * 4 > size) ThrowTableRead(name);
    const uint32_t productionTable = KsRead32(fBlock + 16);
    if (productionTable % 4 != 0 || productionTable + uint64_t{fProductionCount} * 8 > size) ThrowTableRead(name);
    fProductions = reinterpret_cast<const KsYaccProduction*>(fBlock + productionTable);
    for (uint32_t p = 0; p < fProductionCount; ++p)
      if (fProductions[p].RhsLength < 0) ThrowTableRead(name);

    fRows.reset(new const KsYaccRow*[fStateCount]);
    for (uint32_t i = 0; i < fStateCount; ++i) {
      const uint32_t offset = KsRead32(fBlock + KsYaccHeaderSize + 4 * std::size_t{i});
      if (offset % 4 != 0 || offset + uint64_t{KsYaccRowHeaderSize} > size) ThrowTableRead(name);
      const auto* row = reinterpret_cast<const KsYaccRow*>(fBlock + offset);
      if (row->ActionCount < 0 || row->GotoCount < 0) ThrowTableRead(name);
      if (offset + uint64_t{RowSize(row)} > size) ThrowTableRead(name);
      fRows[i] = row;
    }
    FindDistinctRows();
    CheckRows(name);
    BuildIndex();
    fDistinctOf.reset();
    if (fConflictListCount > 0) LoadConflictLists(name, RowOffset(StateCount() - 1) + RowSize(fRows[fStateCount - 1]));
  } catch (...) {
    Release();
    throw;
  }
}

// Rows that several states share are checked and indexed once, so loading
// costs time in proportion to the table's size.
void KsYaccTable::FindDistinctRows() {
  std::unordered_map<const KsYaccRow*, uint32_t> first;  // row -> first state with it
  first.reserve(fStateCount);
  fDistinctOf.reset(new uint32_t[fStateCount]);
  for (uint32_t i = 0; i < fStateCount; ++i) fDistinctOf[i] = first.try_emplace(fRows[i], i).first->second;
}

// Every operand the driver follows must name something that exists.
void KsYaccTable::CheckRows(const char* name) {
  for (uint32_t i = 0; i < fStateCount; ++i) {
    if (fDistinctOf[i] != i) continue;  // checked with its first state
    const KsYaccRow* row = fRows[i];
    const KsYaccEntry* a = row->Actions();
    for (int32_t k = 0; k < row->ActionCount; ++k) {
      const uint32_t word = a[k].Word;
      const uint32_t operand = word & KsYaccBit::Operand;
      if (word & KsYaccBit::Shift) {
        if (operand >= fStateCount) ThrowTableRead(name);
      } else if (word & KsYaccBit::Reduce) {
        if (operand >= fProductionCount) ThrowTableRead(name);
      } else if (word & KsYaccBit::Accept) {
      } else if (word & KsYaccBit::Conflict) {
        if (operand >= fConflictListCount) ThrowTableRead(name);
      }
    }
    const KsYaccEntry* g = row->Gotos();
    for (int32_t k = 0; k < row->GotoCount; ++k)
      if ((g[k].Word & KsYaccBit::Operand) >= fStateCount) ThrowTableRead(name);
    if ((row->Flags & KsYaccRowFlag::ErrorTransition) &&
        (row->ErrorTransition()->Word & KsYaccBit::Operand) >= fStateCount)
      ThrowTableRead(name);
  }
}

// For each state and each symbol in the span of the rows' symbols, the
// first matching entry, found once here instead of by a scan of the row at
// every lookup (rows of a real grammar hold a hundred entries). Built only
// when the index stays small; otherwise lookups scan the rows. A shared
// row's line of the index is filled once and copied.
void KsYaccTable::BuildIndex() {
  constexpr uint64_t kMaxEntries = uint64_t{1} << 20;  // per index: 4 MiB
  int64_t aMin = INT64_MAX, aMax = INT64_MIN, gMin = INT64_MAX, gMax = INT64_MIN;
  for (uint32_t i = 0; i < fStateCount; ++i) {
    if (fDistinctOf[i] != i) continue;
    const KsYaccRow* row = fRows[i];
    for (int32_t k = 0; k < row->ActionCount; ++k) {
      aMin = std::min<int64_t>(aMin, row->Actions()[k].Symbol);
      aMax = std::max<int64_t>(aMax, row->Actions()[k].Symbol);
    }
    for (int32_t k = 0; k < row->GotoCount; ++k) {
      gMin = std::min<int64_t>(gMin, row->Gotos()[k].Symbol);
      gMax = std::max<int64_t>(gMax, row->Gotos()[k].Symbol);
    }
  }
  if (aMin > aMax) aMin = aMax = 0;  // no actions at all
  if (gMin > gMax) gMin = gMax = 0;
  const uint64_t aSpan = static_cast<uint64_t>(aMax - aMin + 1), gSpan = static_cast<uint64_t>(gMax - gMin + 1);
  if (aSpan * fStateCount > kMaxEntries || gSpan * fStateCount > kMaxEntries) return;
  // Every reduction must have a code.
  for (uint32_t i = 0; i < fStateCount; ++i) {
    if (fDistinctOf[i] != i) continue;
    const KsYaccRow* row = fRows[i];
    for (int32_t k = 0; k < row->ActionCount; ++k)
      if (!KsYaccCode::Fits(ActOf(row->Actions()[k].Word), static_cast<int32_t>(gMin))) return;
  }

  fActionMin = static_cast<int32_t>(aMin);
  fActionSpan = static_cast<uint32_t>(aSpan);
  fGotoMin = static_cast<int32_t>(gMin);
  fGotoSpan = static_cast<uint32_t>(gSpan);
  fActionCodes.reset(new uint32_t[aSpan * fStateCount]);
  fGotoTargets.reset(new int16_t[gSpan * fStateCount]);
  std::fill_n(fActionCodes.get(), aSpan * fStateCount, KsYaccCode::Encode({KsYaccAction::Error, 0, 0, 0}, fGotoMin));
  for (uint32_t i = 0; i < fStateCount; ++i) {
    int16_t* gotos = &fGotoTargets[std::size_t{i} * gSpan];
    const uint32_t same = fDistinctOf[i];
    if (same != i) {
      for (uint64_t t = 0; t < aSpan; ++t) fActionCodes[t * fStateCount + i] = fActionCodes[t * fStateCount + same];
      std::copy_n(&fGotoTargets[std::size_t{same} * gSpan], gSpan, gotos);
      continue;
    }
    std::fill_n(gotos, gSpan, -1);
    const KsYaccRow* row = fRows[i];
    // Last entry first, so that the first of equal symbols wins.
    for (int32_t k = row->ActionCount - 1; k >= 0; --k) {
      const KsYaccEntry& e = row->Actions()[k];
      fActionCodes[static_cast<std::size_t>(e.Symbol - aMin) * fStateCount + i] =
          KsYaccCode::Encode(ActOf(e.Word), fGotoMin);
    }
    for (int32_t k = row->GotoCount - 1; k >= 0; --k) {
      const KsYaccEntry& e = row->Gotos()[k];
      gotos[static_cast<std::size_t>(e.Symbol - gMin)] = static_cast<int16_t>(e.Word & KsYaccBit::Operand);
    }
  }
}

// The conflict lists follow the last state's row, back to back. Besides the
// block checks of the expression list itself, every decision an automaton
// can reach must name an existing state or production.
void KsYaccTable::LoadConflictLists(const char* name, std::size_t start) {
  fConflictLists.reserve(fConflictListCount);
  std::size_t at = start;
  for (uint32_t i = 0; i < fConflictListCount; ++i) {
    if (at > fBlockSize) ThrowInvalidConflictList(name);
    std::unique_ptr<KsLexExpressionList> list =
        KsLexExpressionList::CreateFromMemory(fBlock + at, fBlockSize - at, name);
    for (int32_t s = 0; s < list->StateCount(); ++s) {
      const KsLexStateRecord* record = list->StateRecord(s);
      if (!(record->Flags & KsLexFlag::Accept)) continue;
      const bool reduce = record->Flags & KsLexFlag::Reduce;
      const uint32_t limit = reduce ? fProductionCount : fStateCount;
      if (record->Token < 0 || static_cast<uint32_t>(record->Token) >= limit) ThrowInvalidConflictList(name);
    }
    at += list->BlockSize();
    fConflictLists.push_back(std::move(list));
  }
}

// ---------------------------------------------------------------------------
// Parse stack

KsYaccStack::~KsYaccStack() {
  for (int32_t i = 0; i < Count(); ++i) KsYaccStackElement::Drop(Item(i));
  fCount = 0;
}

// ---------------------------------------------------------------------------
// Integer set

KsSetOfLongint::KsSetOfLongint(int32_t capacity, int32_t growth)
    : fGrowth(growth < 1 ? 1 : growth),
      fCapacity(capacity < 0 ? 0 : capacity),
      fItems(new int32_t[static_cast<std::size_t>(fCapacity)]) {}

bool KsSetOfLongint::Add(int32_t value) {
  if (Contains(value)) return false;
  if (fCount >= fCapacity) {
    const int32_t capacity = fCapacity + fGrowth;
    std::unique_ptr<int32_t[]> items(new int32_t[static_cast<std::size_t>(capacity)]);
    if (fCount) std::memcpy(items.get(), fItems.get(), sizeof(int32_t) * static_cast<std::size_t>(fCount));
    fItems = std::move(items);
    fCapacity = capacity;
  }
  fItems[fCount++] = value;
  return true;
}

bool KsSetOfLongint::Contains(int32_t value) const {
  for (int32_t i = 0; i < fCount; ++i)
    if (fItems[i] == value) return true;
  return false;
}

// ---------------------------------------------------------------------------
// Parser driver

KsYacc::KsYacc(KsLex* lex, const KsYaccTable* table) : fLex(lex), fTable(table) {
  if (!table) throw KsException(ksErrYaccTableMissing, KsMsg::YaccTableMissing);
}

KsYacc::~KsYacc() = default;

// The bottom element (state 0) is made through NewElement() once the object
// is complete, so that an override of NewElement() makes it too.
[[gnu::noinline]] void KsYacc::EnsureBottom() {
  if (fStack.Count() != 0) return;
  KsYaccElementRef bottom = NewElement();
  if (!bottom) throw std::logic_error("KsYacc::NewElement gave no element");
  bottom->State = 0;
  SetElement(bottom);
  fStack.Push(bottom.get());
}

const KsYaccStack& KsYacc::Stack() {
  EnsureBottom();
  return fStack;
}

// The parse loop takes every step of the driver inline (flatten): a step is
// a few dozen instructions, and the calls between them cost about a sixth
// of the parse. The rare paths (conflicts, recovery, the end of input, the
// first element) stay out of line. A shift and a reduction each end in a
// test of their own for the next step rather than going back to one shared
// dispatch: what follows a step depends on the kind of step just taken, and
// separate branches let the processor predict it from there (worth about a
// fourteenth of the parse). The compiler must not merge the copies again.
#if defined(__GNUC__) && !defined(__clang__)
#define KS_PARSE_LOOP [[gnu::flatten, gnu::optimize("no-crossjumping")]]
#else
#define KS_PARSE_LOOP [[gnu::flatten]]
#endif
KS_PARSE_LOOP bool KsYacc::Parse() {
  EnsureBottom();
  if (GetLookahead(true)) return true;
next:
  if (fAbort) return false;
  if (fActionKind == KsYaccAction::Reduce) goto reduce;
  if (fActionKind == KsYaccAction::Shift) goto shift;
  switch (fActionKind) {
    case KsYaccAction::Error:
      fErrorFlag = true;
      if (Error(fState, fLookahead.get())) return true;
      fShiftsSinceError = 0;
      goto next;
    case KsYaccAction::Conflict:
      if (ResolveConflict()) return true;
      goto next;
    case KsYaccAction::Accept: SetResult(); return fErrorFlag;
    default: throw KsException(ksErrParseFailed, KsMsg::ParseFailed);
  }
reduce:
  if (DoReduce()) return true;
  if (fAbort) return false;
  if (fActionKind == KsYaccAction::Reduce) goto reduce;
  if (fActionKind == KsYaccAction::Shift) goto shift;
  goto next;
shift:
  if (DoShift()) return true;
  if (fAbort) return false;
  if (fActionKind == KsYaccAction::Reduce) goto reduce;
  if (fActionKind == KsYaccAction::Shift) goto shift;
  goto next;
}

KsYaccStackElement* KsYacc::ElementFromProduction(int32_t index) const {
  const int64_t position = int64_t{index} + fStack.Count() - fRhsLength;
  if (position < 0 || position >= fStack.Count()) throw KsException(ksErrElementIndex, KsMsg::ElementIndex);
  return fStack.Item(static_cast<int32_t>(position));
}

// --- Extension points, base forms ------------------------------------------

KsLexemeRef KsYacc::NextLexeme() {
  if (!fLex) throw KsException(ksErrLexerMissing, KsMsg::LexerMissing);
  return fLex->NextLexeme();
}

KsYaccElementRef KsYacc::ShiftElement() { return NewElement(); }

KsYaccElementRef KsYacc::NewElement() { return KsYaccElementRef(new KsYaccStackElement); }

bool KsYacc::FilterLexeme(KsLexLexeme*) { return false; }

bool KsYacc::Error(int32_t, KsLexLexeme*) {
  SyncErr();
  return false;
}

bool KsYacc::ConflictError(int32_t state, KsLexLexeme* lookahead, KsLexLexeme*) { return Error(state, lookahead); }

// --- Steps of the parse -------------------------------------------------------

bool KsYacc::DoShift() {
  SetElement(ShiftElement());
  if (!fCurrentElement) return true;
  // The lookahead's reference goes to the element: the next lookahead
  // replaces it before anything can read it.
  fCurrentElement->SetLexeme(std::move(fLookahead));
  fCurrentElement->State = fState;  // the shift's target, set by the lookup
  fStack.Push(fCurrentElement.get());
  const bool stop = GetLookahead(true);
  if (!stop) ++fShiftsSinceError;
  return stop;
}

// The reduction's element takes the slot of its right-hand side's first
// element, so the push needs no room check.
bool KsYacc::DoReduce() {
  SetElement(Reduce(fProduction, fRhsLength));
  if (!fCurrentElement) return true;
  if (fRhsLength <= 0 || fRhsLength >= fStack.Count()) {
    ReduceEmptyOrBottom();
    return false;
  }
  fState = fStack.PopRelease(fRhsLength)->State;
  const int32_t low = fStack.Count();
  fState = LookupGoto(fPendingLhs);
  fCurrentElement->State = fState;
  fStack.PushPopped(fCurrentElement.get());
  LookupAction(fLookahead->Token);
  NoteStep(low);
  return false;
}

// An empty right-hand side frees no slot (the push may grow the stack); one
// that reaches the bottom element raises code 7 once the stack is empty.
[[gnu::noinline]] void KsYacc::ReduceEmptyOrBottom() {
  PopElements(fRhsLength);
  const int32_t low = fStack.Count();
  fState = LookupGoto(fPendingLhs);
  fCurrentElement->State = fState;
  fStack.Push(fCurrentElement.get());
  LookupAction(fLookahead->Token);
  NoteStep(low);
}

void KsYacc::PopElements(int32_t n) {
  if (n < fStack.Count()) {
    fState = fStack.PopRelease(n)->State;  // an element stays: no pop or top can fail
    return;
  }
  for (int32_t i = 0; i < n; ++i) fStack.PopRelease();
  fState = fStack.Top()->State;
}

bool KsYacc::GetLookahead(bool lookup) {
  fWatchCountdown = WatchAfter;
  if (fWatching) ResetWatch();
  if (fCache.Empty()) {
    fLookahead.reset();
    return ReadLexeme(lookup);
  }
  SetLookahead(fCache.PopFront());
  const bool stop = FilterLexeme(fLookahead.get());
  if (!stop && lookup) LookupAction(fLookahead->Token);
  return stop;
}

bool KsYacc::ReadLexeme(bool lookup) {
  if (fEndOfInput) throw KsException(ksErrReadPastEof, KsMsg::ReadPastEof);
  SetLookahead(NextLexeme());
  if (!fLookahead) {
    MakeEofLexeme();
    fLookahead = fEofLexeme;
  }
  if (lookup) LookupAction(fLookahead->Token);
  return false;
}

[[gnu::noinline]] void KsYacc::MakeEofLexeme() {
  fEndOfInput = true;
  KsLexemeRef eof(new KsLexLexeme("eof", 3, 0, 0));
  eof->Token = -1;
  fEofLexeme = std::move(eof);
}

// The first action entry for the token in the current state's row; a
// missing entry and an error entry both give the kind error.
void KsYacc::LookupAction(int32_t token) {
  const KsYaccAct act = fTable->Act(fState, token);
  fActionKind = act.Kind;
  if (act.Kind == KsYaccAction::Shift) {
    fState = act.Operand;
  } else if (act.Kind == KsYaccAction::Reduce) {
    fProduction = act.Operand;
    fPendingLhs = act.Lhs;
    fRhsLength = act.RhsLength;
  } else if (act.Kind == KsYaccAction::Conflict) {
    fConflictList = fTable->ConflictList(act.Operand);
  }
}

int32_t KsYacc::LookupGoto(int32_t symbol) const {
  const int32_t target = fTable->GotoTarget(fState, symbol);
  if (target < 0) throw KsException(ksErrParseFailed, KsMsg::ParseFailed);
  return target;
}

// --- Conflict resolution ----------------------------------------------------

// Runs the conflict's lookahead automaton over the lookahead and the tokens
// after it (read ahead into the cache) until an accepting state decides
// between shifting and reducing. The automaton is asked only after at least
// one token beyond the lookahead. Its states are finite, so an automaton fed
// more ends of input than it has states without deciding is going round a
// cycle: that is reported as an unresolved conflict.
[[gnu::noinline]] bool KsYacc::ResolveConflict() {
  fCacheIndex = 0;
  int32_t d = fConflictList->NextState(fLookahead->Token, 0);
  if (d == -1) return ReportConflictError();
  int32_t endsFed = 0;
  for (;;) {
    SetConflictLookahead(NextLookahead());
    const int32_t token = fConflictLookahead->Token;
    d = fConflictList->NextState(token, d);
    if (d == -1) return ReportConflictError();
    const KsLexStateRecord* record = fConflictList->StateRecord(d);
    if (!(record->Flags & KsLexFlag::Accept)) {
      if (token == -1 && ++endsFed > fConflictList->StateCount()) return ReportConflictError();
      continue;
    }
    if (record->Flags & KsLexFlag::Reduce) {
      fProduction = record->Token;
      const KsYaccProduction& p = fTable->Production(fProduction);
      fPendingLhs = p.Lhs;
      fRhsLength = p.RhsLength;
      return DoReduce();
    }
    fState = record->Token;
    return DoShift();
  }
}

KsLexLexeme* KsYacc::NextLookahead() {
  if (fCacheIndex != KsYaccLexemeCache::NoIndex) {
    if (KsLexLexeme* cached = fCache.Get(fCacheIndex)) {
      ++fCacheIndex;
      return cached;
    }
  }
  fCacheIndex = KsYaccLexemeCache::NoIndex;
  KsLexemeRef next = NextLexeme();
  if (!next) {
    MakeEofLexeme();
    next = fEofLexeme;
  }
  fCache.Append(next.get());
  return next.get();  // the cache keeps it
}

bool KsYacc::ReportConflictError() {
  fErrorFlag = true;
  const bool stop = ConflictError(fState, fLookahead.get(), fConflictLookahead.get());
  if (!stop) fShiftsSinceError = 0;
  return stop;
}

// --- Error recovery ---------------------------------------------------------

// Collects the sync tokens offered by the states on the stack, skips input
// up to one of them, then pops to a state that can take it, pushing an
// "error" element where a row has an error transition that takes it.
[[gnu::noinline]] void KsYacc::SyncErr() {
  {
    KsSetOfLongint sync(16, 16);
    for (int32_t i = 0; i < fStack.Count(); ++i) {
      const KsYaccRow* row = fTable->Row(fStack.Item(i)->State);
      if (row->Flags & (KsYaccRowFlag::SomeSync | KsYaccRowFlag::AllSync)) {
        const bool all = row->Flags & KsYaccRowFlag::AllSync;
        for (int32_t k = 0; k < row->ActionCount; ++k)
          if (all || (row->Actions()[k].Word & KsYaccBit::Sync)) sync.Add(row->Actions()[k].Symbol);
      }
      if (row->Flags & KsYaccRowFlag::ErrorTransition) {
        const KsYaccRow* target = fTable->Row(static_cast<int32_t>(row->ErrorTransition()->Word & KsYaccBit::Operand));
        for (int32_t k = 0; k < target->ActionCount; ++k) sync.Add(target->Actions()[k].Symbol);
      }
    }
    if (sync.Count() == 0) throw KsException(ksErrSyncNoToken, KsMsg::SyncNoToken);
    while (!sync.Contains(fLookahead->Token))
      if (GetLookahead(false)) throw KsException(ksErrSyncEof, KsMsg::SyncEof);
  }
  int32_t low = 0;
  for (;;) {
    const int32_t own = fState;
    const KsYaccRow* row = fTable->Row(own);
    if (row->Flags & KsYaccRowFlag::ErrorTransition) {
      const int32_t target = static_cast<int32_t>(row->ErrorTransition()->Word & KsYaccBit::Operand);
      fState = target;
      LookupAction(fLookahead->Token);
      if (fActionKind != KsYaccAction::Error) {
        KsLexemeRef error(new KsLexLexeme("error", 5, 0, 0));
        error->Token = -2;
        SetElement(NewElement());
        if (!fCurrentElement) throw std::logic_error("KsYacc::NewElement gave no element");
        fCurrentElement->SetLexeme(error.get());
        // The element stands for the error transition, whatever state a
        // shift found by the lookup has already moved to.
        fCurrentElement->State = target;
        low = fStack.Count();
        fStack.Push(fCurrentElement.get());
        break;
      }
      fState = own;  // the transition does not take the token: try the row's own state
    }
    if (row->Flags & (KsYaccRowFlag::SomeSync | KsYaccRowFlag::AllSync)) {
      LookupAction(fLookahead->Token);
      if (fActionKind != KsYaccAction::Error) {
        low = fStack.Count();
        break;
      }
    }
    PopElements(1);
  }
  // From here on, every step at this lookahead is watched (the skipping
  // above has already taken any new lookahead).
  fRecoveredHere = true;
  fWatchCountdown = -1;
  Watch(low, fStack.Count(), fStack.Top()->State);
}

// --- Endless-parse guard ------------------------------------------------------

// Records one step: `low` is the lowest height the stack had during it,
// `height` and `state` the height and top state after it. Raises code 15
// (code 18 when a recovery takes part) when the parse cannot end.
[[gnu::noinline]] void KsYacc::Watch(int32_t low, int32_t height, int32_t state) {
  if (!fWatching) {
    fWatching = true;
    fBelowKeptCount.assign(static_cast<std::size_t>(fTable->StateCount()), 0);
  }
  auto endless = [this] {
    if (fRecoveredHere) throw KsException(ksErrSyncNoToken, KsMsg::SyncNoToken);
    throw KsException(ksErrParseFailed, KsMsg::ParseFailed);
  };
  // (a) The same height and top state, never lower after a step since: the
  // elements below are the very same, so the stack of states is too.
  while (!fSameHeight.empty() && fSameHeight.back().Height > height) fSameHeight.pop_back();
  for (auto it = fSameHeight.rbegin(); it != fSameHeight.rend() && it->Height == height; ++it)
    if (it->State == state) endless();
  fSameHeight.push_back({height, state});
  // (b) A top state seen before whose element was never popped since: the
  // steps from there only read the stack above it, so they repeat above the
  // new one, without end.
  while (!fBelowKept.empty() && fBelowKept.back().Height > low) {
    --fBelowKeptCount[static_cast<std::size_t>(fBelowKept.back().State)];
    fBelowKept.pop_back();
  }
  if (fBelowKeptCount[static_cast<std::size_t>(state)] != 0) endless();
  fBelowKept.push_back({height, state});
  ++fBelowKeptCount[static_cast<std::size_t>(state)];
}

void KsYacc::ResetWatch() {
  fWatching = false;
  fRecoveredHere = false;
  fSameHeight.clear();
  fBelowKept.clear();
}
