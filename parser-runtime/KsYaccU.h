// KsYaccU: the table-driven LALR(1) parser: the parser table and its loader,
// parse-stack elements shared by reference count, the parse stack, the cache
// of lexemes read ahead, a small integer set, and the driver KsYacc with its
// conflict resolution and error recovery. The driver knows nothing of the
// language; a subclass gives meaning to every reduction through Reduce().
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "KsExcept.h"
#include "KsLexU.h"

class KsResourceStream;

// ---------------------------------------------------------------------------
// Parser table

inline constexpr int32_t KsYaccMagic = 0x4B535943;  // "CYSK"
inline constexpr std::size_t KsYaccHeaderSize = 20;
inline constexpr std::size_t KsYaccRowHeaderSize = 12;
inline constexpr std::size_t KsYaccEntrySize = 8;

// Bits of an action word; the kind is the first of shift, reduce, accept,
// conflict that is set, and none of them makes an error entry.
namespace KsYaccBit {
inline constexpr uint32_t Sync = 0x80000000u;
inline constexpr uint32_t Shift = 0x40000000u;
inline constexpr uint32_t Reduce = 0x20000000u;
inline constexpr uint32_t Accept = 0x10000000u;
inline constexpr uint32_t Conflict = 0x08000000u;
inline constexpr uint32_t Operand = 0x0000FFFFu;
}  // namespace KsYaccBit

// Row flags, read by error recovery only.
namespace KsYaccRowFlag {
inline constexpr int32_t SomeSync = 1;         // sync-marked actions name sync tokens
inline constexpr int32_t ErrorTransition = 2;  // the row ends with an error-transition entry
inline constexpr int32_t AllSync = 4;          // every action symbol is a sync token
}  // namespace KsYaccRowFlag

// One 8-byte entry of a row: action, goto or error transition.
struct KsYaccEntry {
  uint32_t Word;
  int32_t Symbol;
};

// A state row as it lies in the block: the header, then ActionCount action
// entries, GotoCount goto entries and, with row flag 2, one error-transition
// entry.
struct KsYaccRow {
  int32_t Flags;
  int32_t GotoCount;
  int32_t ActionCount;

  const KsYaccEntry* Actions() const { return reinterpret_cast<const KsYaccEntry*>(this + 1); }
  const KsYaccEntry* Gotos() const { return Actions() + ActionCount; }
  // Only with row flag 2.
  const KsYaccEntry* ErrorTransition() const { return Gotos() + GotoCount; }
};
static_assert(sizeof(KsYaccRow) == KsYaccRowHeaderSize && sizeof(KsYaccEntry) == KsYaccEntrySize);

struct KsYaccProduction {
  int32_t RhsLength;
  int32_t Lhs;
};

enum class KsYaccAction : uint8_t { Shift = 0, Error = 1, Reduce = 2, Accept = 3, Conflict = 4 };

// An action entry as the parser takes it: its kind, its operand (the
// target state, production or conflict list) and, for a reduction, the
// production's length and left-hand side.
struct KsYaccAct {
  KsYaccAction Kind;
  int32_t Operand;
  int32_t RhsLength;
  int32_t Lhs;
};

// The code of an action entry in the table's dense index, one 32-bit word:
// the kind (bits 29-31), for a reduction its production's length (24-28)
// and its left-hand side less the table's lowest nonterminal (16-23), and
// the operand (0-15). A reduction whose length or left-hand side does not
// fit has no code (the table then goes without the index).
namespace KsYaccCode {
inline constexpr int KindShift = 29;
inline constexpr int LengthShift = 24;
inline constexpr int LhsShift = 16;
inline constexpr uint32_t MaxLength = 0x1F;
inline constexpr uint32_t MaxLhs = 0xFF;  // above the lowest nonterminal
inline constexpr uint32_t OperandMask = KsYaccBit::Operand;

// Whether the action has a code, with `lhsBase` the lowest nonterminal.
constexpr bool Fits(const KsYaccAct& act, int32_t lhsBase) {
  if (act.Kind != KsYaccAction::Reduce) return true;
  const int64_t lhs = int64_t{act.Lhs} - lhsBase;
  return act.RhsLength >= 0 && act.RhsLength <= int64_t{MaxLength} && lhs >= 0 && lhs <= int64_t{MaxLhs};
}
// The code of an action that fits.
constexpr uint32_t Encode(const KsYaccAct& act, int32_t lhsBase) {
  const uint32_t lhs = act.Kind == KsYaccAction::Reduce ? static_cast<uint32_t>(act.Lhs - lhsBase) : 0;
  return static_cast<uint32_t>(act.Kind) << KindShift | static_cast<uint32_t>(act.RhsLength) << LengthShift |
         lhs << LhsShift | static_cast<uint32_t>(act.Operand);
}
// The action of a code, in the form Encode took it (a reduction's length
// and left-hand side, 0 and `lhsBase` for the other kinds).
constexpr KsYaccAct Decode(uint32_t code, int32_t lhsBase) {
  return {static_cast<KsYaccAction>(code >> KindShift), static_cast<int32_t>(code & OperandMask),
          static_cast<int32_t>((code >> LengthShift) & MaxLength),
          lhsBase + static_cast<int32_t>((code >> LhsShift) & MaxLhs)};
}
}  // namespace KsYaccCode

// The parse table of one grammar, loaded into one block and read-only
// afterwards; any number of parsers may share it. Loading checks everything
// the parser will follow (row offsets and sizes, entry counts, shift, goto
// and error targets, production numbers, conflict indices, the block's
// length) and refuses a malformed table with code 13, a malformed conflict
// list with code 4.
class KsYaccTable {
 public:
  static constexpr const char* ResourceName = "LLR";

  // Loads the embedded block "LLR"; `name` appears only in messages. A
  // missing block is a std::runtime_error, not a KsException.
  explicit KsYaccTable(const char* name);
  // Loads the same format from a stream (e.g. bytes the caller holds).
  KsYaccTable(const char* name, KsResourceStream& stream);
  ~KsYaccTable();
  KsYaccTable(const KsYaccTable&) = delete;
  KsYaccTable& operator=(const KsYaccTable&) = delete;

  uint32_t ProductionCount() const { return fProductionCount; }
  uint32_t ConflictListCount() const { return fConflictListCount; }
  int32_t StateCount() const { return static_cast<int32_t>(fStateCount); }
  uint32_t BlockSize() const { return fBlockSize; }

  // Byte size of a row, from its header.
  static std::size_t RowSize(const KsYaccRow* row) {
    return KsYaccRowHeaderSize +
           KsYaccEntrySize * (static_cast<std::size_t>(row->ActionCount) + static_cast<std::size_t>(row->GotoCount) +
                              ((row->Flags & KsYaccRowFlag::ErrorTransition) ? 1 : 0));
  }
  // The row of a valid state.
  const KsYaccRow* Row(int32_t state) const { return fRows[state]; }
  // The record of a valid production.
  const KsYaccProduction& Production(int32_t production) const { return fProductions[production]; }
  // The lookahead automaton with a valid conflict-list index.
  const KsLexExpressionList* ConflictList(int32_t index) const { return fConflictLists[index].get(); }
  // Offset of a state's row from the block's start.
  std::size_t RowOffset(int32_t state) const { return reinterpret_cast<const unsigned char*>(fRows[state]) - fBlock; }

  // The word of the first action entry of a valid state's row whose symbol
  // is `token`; 0 (an error entry) when the row has none.
  uint32_t ActionWord(int32_t state, int32_t token) const {
    const KsYaccRow* row = fRows[state];
    const KsYaccEntry* e = row->Actions();
    for (const KsYaccEntry* end = e + row->ActionCount; e != end; ++e)
      if (e->Symbol == token) return e->Word;
    return 0;
  }
  // That entry as the parser takes it. With the dense index this is one
  // load: a reduction's code carries its production's length and left-hand
  // side, so a step reads no production record. One test picks the road: a
  // table without the index has span 0, and a token outside the span of an
  // indexed table is in no row, so the scan answers error as the index would.
  KsYaccAct Act(int32_t state, int32_t token) const {
    const uint32_t i = static_cast<uint32_t>(token) - static_cast<uint32_t>(fActionMin);
    if (i < fActionSpan) {
      return KsYaccCode::Decode(fActionCodes[static_cast<std::size_t>(i) * fStateCount + static_cast<uint32_t>(state)],
                                fGotoMin);
    }
    return ActOf(ActionWord(state, token));
  }
  // The kind of an action word: the first of shift, reduce, accept,
  // conflict that is set; error when none is.
  static KsYaccAction KindOf(uint32_t word) {
    if (word & KsYaccBit::Shift) return KsYaccAction::Shift;
    if (word & KsYaccBit::Reduce) return KsYaccAction::Reduce;
    if (word & KsYaccBit::Accept) return KsYaccAction::Accept;
    if (word & KsYaccBit::Conflict) return KsYaccAction::Conflict;
    return KsYaccAction::Error;
  }
  // An action word as the parser takes it (the plain road: the production
  // read from its record).
  KsYaccAct ActOf(uint32_t word) const {
    KsYaccAct act{KindOf(word), static_cast<int32_t>(word & KsYaccBit::Operand), 0, 0};
    if (act.Kind == KsYaccAction::Reduce) {
      act.RhsLength = fProductions[act.Operand].RhsLength;
      act.Lhs = fProductions[act.Operand].Lhs;
    }
    return act;
  }
  // The target of the first goto entry of a valid state's row whose symbol
  // is `symbol`; -1 when the row has none. The index answers as GotoOf
  // does, with one test for the road as in Act.
  int32_t GotoTarget(int32_t state, int32_t symbol) const {
    const uint32_t i = static_cast<uint32_t>(symbol) - static_cast<uint32_t>(fGotoMin);
    if (i < fGotoSpan) return fGotoTargets[static_cast<std::size_t>(state) * fGotoSpan + i];
    return GotoOf(state, symbol);
  }
  // The same found by a scan of the row.
  int32_t GotoOf(int32_t state, int32_t symbol) const {
    const KsYaccRow* row = fRows[state];
    const KsYaccEntry* e = row->Gotos();
    for (const KsYaccEntry* end = e + row->GotoCount; e != end; ++e)
      if (e->Symbol == symbol) return static_cast<int32_t>(e->Word & KsYaccBit::Operand);
    return -1;
  }
  // Whether Act and GotoTarget read a dense index rather than scan.
  bool Indexed() const { return fActionCodes && fGotoTargets; }

 private:
  void Load(const char* name, KsResourceStream& stream);
  void Release();
  void FindDistinctRows();
  void CheckRows(const char* name);
  void LoadConflictLists(const char* name, std::size_t start);
  void BuildIndex();

  std::vector<std::unique_ptr<KsLexExpressionList>> fConflictLists;
  uint32_t fBlockSize = 0;
  void* fHandle = nullptr;
  // One reference per state to its row (the block keeps the stored offsets:
  // a reference does not fit a 32-bit slot on every machine).
  std::unique_ptr<const KsYaccRow*[]> fRows;
  // While loading: per state, the first state whose row it shares.
  std::unique_ptr<uint32_t[]> fDistinctOf;
  unsigned char* fBlock = nullptr;
  const KsYaccProduction* fProductions = nullptr;
  uint32_t fProductionCount = 0;
  uint32_t fConflictListCount = 0;
  uint32_t fStateCount = 0;
  // Dense lookup, made at load time when the symbols of all rows span a
  // small range (as a grammar's token and nonterminal numbers do): answers
  // what the scan of a row would, without the scan. An action is kept as
  // its KsYaccCode, with fGotoMin as the base of left-hand sides; tables
  // whose reductions have no code are scanned. A goto target fits 16
  // bits: the header's fixed part (four bytes a state) is at most 65,535
  // bytes, so there are fewer than 16,384 states. The narrow index keeps
  // more of itself in the processor's nearest cache. The action index lies
  // token by token (one token's codes for all states together): a chain of
  // reductions keeps its lookahead, and the states along such a chain have
  // nearby numbers, so the chain reads fewer cache lines than it would in
  // rows a state each.
  int32_t fActionMin = 0;
  uint32_t fActionSpan = 0;
  std::unique_ptr<uint32_t[]> fActionCodes;
  int32_t fGotoMin = 0;
  uint32_t fGotoSpan = 0;
  std::unique_ptr<int16_t[]> fGotoTargets;
};

// ---------------------------------------------------------------------------
// Parse-stack element: the lexeme shifted with it (none for a reduction's
// element), the state entered with it, a reference count and a text for the
// reduce actions. A new element has count 0; elements come from the
// runtime's pool (KsPool.h) so that shifting and reducing do not touch the
// heap.

class KsYaccStackElement final {
 public:
  KsYaccStackElement() { ++tLive; }
  ~KsYaccStackElement() { --tLive; }
  KsYaccStackElement(const KsYaccStackElement&) = delete;
  KsYaccStackElement& operator=(const KsYaccStackElement&) = delete;

  KsLexLexeme* Lexeme() const { return fLexeme.get(); }
  // Stores a lexeme (or none): the new one gains a reference before the old
  // one gives its back, so storing the lexeme already held is harmless.
  void SetLexeme(KsLexLexeme* lexeme) { fLexeme = KsLexemeRef(lexeme); }
  // Stores the holder's lexeme (or none), taking over its reference.
  void SetLexeme(KsLexemeRef&& lexeme) { fLexeme = std::move(lexeme); }

  void AddRef() { ++RefCount; }
  // Count - 1; true exactly when the count has just reached 0.
  bool Release() { return --RefCount == 0; }
  // Release(), and delete the element when that was the last reference.
  static void Drop(KsYaccStackElement* element) {
    if (element && element->Release()) delete element;
  }

  // Elements made and not yet deleted by the calling thread, for leak checks.
  static std::size_t LiveCount() { return static_cast<std::size_t>(tLive); }

  static void* operator new(std::size_t size) { return KsPool::New(size); }
  static void operator delete(void* p, std::size_t size) noexcept { KsPool::Delete(p, size); }

  int32_t State = 0;
  int32_t RefCount = 0;
  std::string Text;

 private:
  KsLexemeRef fLexeme;
  // Counted per thread, as lexemes are: one plain add when an element is
  // made or deleted (a shared counter costs a load and a store each, a
  // locked add far more).
  static inline thread_local constinit std::ptrdiff_t tLive = 0;
};

// A holder of one counted reference to an element (or to none).
using KsYaccElementRef = KsRef<KsYaccStackElement>;

// ---------------------------------------------------------------------------
// Parse stack: one counted reference per element, index 0 the bottom.

class KsYaccStack : public KsStack {
 public:
  KsYaccStack() = default;
  ~KsYaccStack() override;  // releases every element, bottom first

  // Adds a reference, then pushes.
  void Push(KsYaccStackElement* element) {
    element->AddRef();
    KsStack::Push(element);
  }
  // Code 7 when empty.
  KsYaccStackElement* Top() const { return static_cast<KsYaccStackElement*>(KsStack::Top()); }
  // Pops the top (code 7 when empty) and gives the stack's reference back,
  // deleting the element when that was its last one.
  void PopRelease() {
    KsYaccStackElement* top = Top();
    KsStack::Pop();
    KsYaccStackElement::Drop(top);
  }
  // Pops the n top elements the same way and gives the element then on
  // top; the stack must hold more than n. Its elements are never null, so
  // neither they nor the top are tested; a caller that knows n > 0 loses
  // the first test too.
  KsYaccStackElement* PopRelease(int32_t n) {
    if (n > 0) {
      do {
        auto* e = static_cast<KsYaccStackElement*>(fItems[--fCount]);
        if (e->Release()) delete e;
      } while (--n > 0);
    }
    return static_cast<KsYaccStackElement*>(fItems[fCount - 1]);
  }
  // Pushes in the place of an element just popped (so the slot is there).
  void PushPopped(KsYaccStackElement* element) {
    element->AddRef();
    fItems[fCount++] = element;
  }
  // Item by index, 0 the bottom; not checked.
  KsYaccStackElement* Item(int32_t index) const { return static_cast<KsYaccStackElement*>(KsStack::Item(index)); }
};

// ---------------------------------------------------------------------------
// Lexemes read ahead during conflict resolution, first in first out, one
// counted reference each.

class KsYaccLexemeCache {
 public:
  static constexpr int32_t NoIndex = 2147483647;  // reading has moved on to the scanner

  void Append(KsLexLexeme* lexeme) { fItems.emplace_back(lexeme); }
  // The first lexeme, taken out with the cache's reference; none when empty.
  KsLexemeRef PopFront() {
    if (fItems.empty()) return {};
    KsLexemeRef front = std::move(fItems.front());
    fItems.pop_front();
    return front;
  }
  // The lexeme at a 0-based index, left in place; none when the index is
  // NoIndex, negative or at or past the end.
  KsLexLexeme* Get(int32_t index) const {
    if (index < 0 || index == NoIndex || static_cast<std::size_t>(index) >= fItems.size()) return nullptr;
    return fItems[static_cast<std::size_t>(index)].get();
  }
  int32_t Count() const { return static_cast<int32_t>(fItems.size()); }
  bool Empty() const { return fItems.empty(); }

 private:
  std::deque<KsLexemeRef> fItems;
};

// ---------------------------------------------------------------------------
// A set of 32-bit values in the order added, searched linearly; the item
// array grows by a fixed step.

class KsSetOfLongint {
 public:
  KsSetOfLongint(int32_t capacity, int32_t growth);
  KsSetOfLongint(const KsSetOfLongint&) = delete;
  KsSetOfLongint& operator=(const KsSetOfLongint&) = delete;

  // False when the value is already present; otherwise adds it.
  bool Add(int32_t value);
  bool Contains(int32_t value) const;
  int32_t Count() const { return fCount; }
  int32_t Capacity() const { return fCapacity; }
  int32_t Item(int32_t index) const { return fItems[index]; }

 private:
  int32_t fGrowth;
  int32_t fCapacity;
  int32_t fCount = 0;
  std::unique_ptr<int32_t[]> fItems;
};

// ---------------------------------------------------------------------------
// The parser driver.

class KsYacc {
 public:
  // The scanner may be none (the first read then raises code 11); no table
  // raises code 10. Neither is owned.
  KsYacc(KsLex* lex, const KsYaccTable* table);
  virtual ~KsYacc();
  KsYacc(const KsYacc&) = delete;
  KsYacc& operator=(const KsYacc&) = delete;

  // Runs the parse to its end. False after a clean accept (or when the abort
  // flag stopped it); true when a hook stopped the parse or the input was
  // accepted after an error or conflict that was repaired. Unrepaired errors
  // and every other failure leave as exceptions.
  bool Parse();

  // Inside Reduce(): the element of the right-hand side's symbol at a 0-based
  // index, left to right; the stack keeps it. Code 17 outside the stack.
  KsYaccStackElement* ElementFromProduction(int32_t index) const;

  // --- Extension points -----------------------------------------------------

  // The next lexeme, or none at the end of the input. Base: the scanner's;
  // code 11 without a scanner.
  virtual KsLexemeRef NextLexeme();
  // The element for a shift, or none to stop the parse. Base: NewElement().
  virtual KsYaccElementRef ShiftElement();
  // A new element (state 0, no lexeme, empty text).
  virtual KsYaccElementRef NewElement();
  // Sees each lookahead taken from the lexeme cache; true stops the parse.
  virtual bool FilterLexeme(KsLexLexeme* lexeme);
  // A syntax error in `state` at `lookahead`. True stops the parse; false
  // requires a repaired parse. Base: SyncErr(), false.
  virtual bool Error(int32_t state, KsLexLexeme* lookahead);
  // A conflict the lookahead automaton could not decide. Base: Error().
  virtual bool ConflictError(int32_t state, KsLexLexeme* lookahead, KsLexLexeme* conflictLookahead);
  // Called before the right-hand side is popped; gives the element for the
  // left-hand side (normally a fresh NewElement()), or none to stop.
  virtual KsYaccElementRef Reduce(int32_t production, int32_t rhsLength) = 0;

  // --- State readable by callers and subclasses -----------------------------

  KsLex* Lex() const { return fLex; }
  const KsYaccTable* Table() const { return fTable; }
  int32_t State() const { return fState; }
  bool ErrorFlag() const { return fErrorFlag; }
  bool EndOfInput() const { return fEndOfInput; }
  void Abort() { fAbort = true; }
  int32_t ShiftsSinceError() const { return fShiftsSinceError; }
  int32_t ProductionNumber() const { return fProduction; }
  int32_t RhsLength() const { return fRhsLength; }
  KsYaccAction ActionKind() const { return fActionKind; }
  KsLexLexeme* Lookahead() const { return fLookahead.get(); }
  KsLexLexeme* ConflictLookahead() const { return fConflictLookahead.get(); }
  KsLexLexeme* EofLexeme() const { return fEofLexeme.get(); }
  KsYaccStackElement* CurrentElement() const { return fCurrentElement.get(); }
  KsYaccStackElement* ResultElement() const { return fResultElement.get(); }
  // The parse stack; its bottom element (state 0) is made on first use.
  const KsYaccStack& Stack();
  const KsYaccLexemeCache& LexemeCache() const { return fCache; }

 protected:
  // Error recovery: resynchronise on a sync token. Returns when the parse
  // can go on; raises code 18 (no sync token, or the parse would go round
  // for ever at this lookahead) or 19 (FilterLexeme stopped while skipping
  // input).
  void SyncErr();
  bool ResolveConflict();
  KsLexLexeme* NextLookahead();
  bool ReportConflictError();

  bool DoShift();
  bool DoReduce();
  void ReduceEmptyOrBottom();
  void PopElements(int32_t n);
  bool GetLookahead(bool lookup);
  bool ReadLexeme(bool lookup);
  void MakeEofLexeme();
  void LookupAction(int32_t token);
  int32_t LookupGoto(int32_t symbol) const;

  void SetLookahead(KsLexemeRef lexeme) { fLookahead = std::move(lexeme); }
  void SetConflictLookahead(KsLexLexeme* lexeme) { fConflictLookahead = KsLexemeRef(lexeme); }
  void SetElement(KsYaccElementRef element) { fCurrentElement = std::move(element); }
  void SetResult() { fResultElement = fCurrentElement; }

  KsLex* fLex;
  bool fErrorFlag = false;
  bool fAbort = false;
  bool fEndOfInput = false;
  int32_t fCacheIndex = KsYaccLexemeCache::NoIndex;
  int32_t fState = 0;
  int32_t fShiftsSinceError = 0;
  int32_t fPendingLhs = 0;
  int32_t fProduction = 0;
  int32_t fRhsLength = 0;
  const KsYaccTable* fTable;
  KsLexemeRef fLookahead;
  KsLexemeRef fConflictLookahead;
  KsYaccStack fStack;
  KsLexemeRef fEofLexeme;
  KsYaccAction fActionKind = KsYaccAction::Error;
  KsYaccLexemeCache fCache;
  KsYaccElementRef fCurrentElement;
  KsYaccElementRef fResultElement;
  const KsLexExpressionList* fConflictList = nullptr;

 private:
  void EnsureBottom();

  // Guard against a table that makes the parse go on for ever without
  // taking a new lookahead (reductions, and recoveries that skip nothing).
  // With the lookahead fixed, each step depends on the stack of states
  // alone, so the parse is endless exactly when (a) the stack comes back to
  // a height and top state without having been lower after a step since, or
  // (b) a top state recurs higher up while the element that had it before
  // was never popped (the stack grows for ever). Both are checked only once
  // a lookahead has seen WatchAfter steps, or a recovery: a parse over a
  // sound table seldom gets there (and is never stopped), and an endless
  // run is caught whenever the check begins. Watch(), out of line, records
  // each step from then on.
  static constexpr int32_t WatchAfter = 256;
  void NoteStep(int32_t low) {
    if (--fWatchCountdown < 0) Watch(low, fStack.Count(), fStack.Top()->State);
  }
  void Watch(int32_t low, int32_t height, int32_t state);
  void ResetWatch();
  struct WatchEntry {
    int32_t Height;
    int32_t State;
  };
  int32_t fWatchCountdown = WatchAfter;
  bool fWatching = false;
  bool fRecoveredHere = false;           // a recovery ran at this lookahead
  std::vector<WatchEntry> fSameHeight;   // (a): heights never undercut since
  std::vector<WatchEntry> fBelowKept;    // (b): elements never popped since
  std::vector<int32_t> fBelowKeptCount;  // per state, entries in fBelowKept
};
