// KsLexU: the table-driven scanner and what it stands on: the scanner table
// (expression lists) and its loader, the block allocator, the character
// consumer, lexemes shared by reference count, and the runtime's stack.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <utility>
#include <vector>

#include "KsExcept.h"
#include "KsPool.h"
#include "KsRef.h"

static_assert(std::endian::native == std::endian::little,
              "the table formats are little-endian and are used where they lie");

class KsResourceStream;
class KsLex;

// ---------------------------------------------------------------------------
// Table format constants (shared with the table writer and the parser table).

inline constexpr int32_t KsLexMagic = 0x4B534C58;  // "XLSK"
inline constexpr std::size_t KsLexTableHeaderSize = 36;
inline constexpr std::size_t KsLexBlockHeaderSize = 88;
inline constexpr std::size_t KsLexRecordSize = 28;
inline constexpr std::size_t KsLexEntrySize = 12;

// Bits of a state record's flags word.
namespace KsLexFlag {
inline constexpr int32_t Context = 0x01;         // entering sets the context mark
inline constexpr int32_t LeadingNewline = 0x02;  // drop the lexeme's leading LF
inline constexpr int32_t Pop = 0x08;             // pop the current list after the lexeme
inline constexpr int32_t Accept = 0x10;          // the state ends a lexeme
inline constexpr int32_t Push = 0x20;            // push the record's list (with Pop: replace)
inline constexpr int32_t Ignore = 0x40;          // drop the lexeme, scan on
inline constexpr int32_t EndAtContext = 0x80;    // the lexeme ends at the context mark
inline constexpr int32_t Reduce = 0x100;         // conflict lists: token is a production
}  // namespace KsLexFlag

// One 28-byte state record as stored in a block.
struct KsLexStateRecord {
  int32_t Token;      // token of a lexeme accepted here (conflict lists: target)
  int32_t ListIndex;  // list to push or replace with
  int32_t Flags;      // KsLexFlag bits
  int32_t Reserved[4];
};
static_assert(sizeof(KsLexStateRecord) == KsLexRecordSize);

// ---------------------------------------------------------------------------
// Block allocator. Blocks up to KsHeapBlockLimit bytes come from the ordinary
// heap and leave `handle` alone; larger ones come from a separate road that
// records its handle and raises code 2 when no memory is left.

inline constexpr std::size_t KsHeapBlockLimit = 65535;

void* KsAllocBlock(std::size_t size, void*& handle);
void KsFreeBlock(void* block, std::size_t size, void* handle);

inline void* KsOffsetPtr(void* base, std::size_t offset) { return static_cast<unsigned char*>(base) + offset; }
inline void KsMoveBytes(void* destination, const void* source, std::size_t count) {
  if (count) std::memmove(destination, source, count);
}
// A 32-bit word of a table block, at any alignment, as both loaders read
// their headers.
inline uint32_t KsRead32(const unsigned char* p) {
  uint32_t v;
  std::memcpy(&v, p, 4);
  return v;
}
// Called first by both table loaders; does nothing.
inline void KsTableLoadHook() {}

// ---------------------------------------------------------------------------
// Expression list: one deterministic automaton, kept as its own copy of the
// block. The stored offsets stay as they are; loading checks that every
// offset, row, record and next state lies inside the block and refuses a
// malformed block with code 4.

class KsLexExpressionList {
 public:
  KsLexExpressionList();  // empty: no block
  ~KsLexExpressionList();
  KsLexExpressionList(const KsLexExpressionList&) = delete;
  KsLexExpressionList& operator=(const KsLexExpressionList&) = delete;

  // A list from a block lying in memory at `source`, of which at most
  // `available` bytes may be read. `name` is the argument of the code 4
  // message. The caller advances to the next block by BlockSize().
  static std::unique_ptr<KsLexExpressionList> CreateFromMemory(const void* source, std::size_t available,
                                                               const char* name);
  // A list from the block that starts at the stream's position; the stream
  // is left at the block's end. Code 4 when the block is short or malformed.
  static std::unique_ptr<KsLexExpressionList> CreateFromStream(KsResourceStream& stream, const char* name);

  // The next state on `symbol` (a character 0..255, a token number, or -1
  // for the start-of-input pseudo character / end of input), or -1 when the
  // state has no transition on it. `state` must be a valid state number.
  int32_t NextState(int32_t symbol, int32_t state) const {
    const int32_t* row = reinterpret_cast<const int32_t*>(fBlock + fRows[state]);
    const int32_t count = row[0];
    const int32_t* e = row + 1;
    const int32_t* end = e + 3 * count;
    if (symbol != -1) {
      for (; e != end; e += 3) {
        if (e[0] > symbol) return -1;
        if (symbol <= e[1]) return e[2];
      }
      return -1;
    }
    for (; e != end; e += 3)
      if (e[0] == -1) return e[2];
    return -1;
  }

  const KsLexStateRecord* StateRecord(int32_t state) const { return fRecords + state; }

  int32_t StateCount() const { return fStateCount; }
  uint32_t BlockSize() const { return fBlockSize; }
  const unsigned char* Block() const { return fBlock; }
  bool Empty() const { return fBlock == nullptr; }

 private:
  friend class KsLex;

  void Allocate(uint32_t size);
  void Fixup(const char* name);
  void CheckContextEndings(const char* name, const std::vector<uint32_t>& distinctRows,
                           const std::vector<int32_t>& rowOf) const;
  void BuildCharClasses(const std::vector<uint32_t>& distinctRows, const std::vector<int32_t>& rowOf);

  unsigned char* fBlock = nullptr;
  void* fHandle = nullptr;  // set only for blocks above KsHeapBlockLimit
  uint32_t fBlockSize = 0;
  uint32_t fRowTableOffset = 0;
  uint32_t fRecordTableOffset = 0;
  int32_t fStateCount = 0;
  const uint32_t* fRows = nullptr;  // row offsets, one per state
  const KsLexStateRecord* fRecords = nullptr;

  // For the scanner's inner loop, a dense form of the transitions on the
  // characters 0..255, built from NextState at load (so it gives exactly the
  // same states), except that the zero byte, which ends the buffers this
  // form reads, has no transition. Characters that act alike in every state
  // share a class.
  // States are renumbered so that their kind is a comparison: first those
  // whose lexeme is passed over (accepting, ignored, no list action) and
  // that have no transition on any character, then the other passed-over
  // ones, then the other accepting ones, then the rest. A row is internal number <<
  // fClassShift; fDense[row + class] is the next state's row or DenseNone.
  // Lists with context states, or too large for 16-bit rows, have none and
  // are scanned through their rows.
  static constexpr uint16_t DenseNone = 0xFFFF;
  static constexpr int32_t MaxDenseStates = 4096;
  uint8_t fCharClass[256] = {};
  int32_t fClassShift = 0;
  int32_t fStartRow = 0;
  int32_t fDeadEndLimit = 0;   // rows below: passed-over states without transitions
  int32_t fPassOverLimit = 0;  // rows below: passed-over states
  int32_t fAcceptLimit = 0;    // rows below: accepting states
  std::unique_ptr<uint16_t[]> fDense;
  std::unique_ptr<int32_t[]> fDenseState;  // internal number -> state
};

// ---------------------------------------------------------------------------
// Scanner table: all expression lists of one table.

class KsLexTable {
 public:
  static constexpr const char* ResourceName = "DFA";

  // Loads the embedded block "DFA". `name` appears only in messages: code 0
  // when there is no such block, code 4 when the table is malformed.
  explicit KsLexTable(const char* name);
  // Loads the same format from a stream (e.g. bytes the caller holds).
  KsLexTable(const char* name, KsResourceStream& stream);
  ~KsLexTable();
  KsLexTable(const KsLexTable&) = delete;
  KsLexTable& operator=(const KsLexTable&) = delete;

  // The list with that index; code 6 with the index when out of range.
  const KsLexExpressionList* ExpressionList(int32_t index) const;
  int32_t ListCount() const { return static_cast<int32_t>(fLists.size()); }

 private:
  void Load(const char* name, KsResourceStream& stream);
  std::vector<std::unique_ptr<KsLexExpressionList>> fLists;
};

// ---------------------------------------------------------------------------
// Lexeme: its own copy of the text, its position and token, shared by
// reference count. A new lexeme has count 0; whoever keeps it adds a
// reference, and the holder whose Release() gives true deletes it.
// Lexemes and their texts come from the runtime's pool (KsPool.h) so that
// steady scanning does not touch the heap.

class KsLexLexeme {
 public:
  // `readable` bytes at `text` may be read (at least `length`; more lets
  // short texts be copied in one fixed-size move).
  KsLexLexeme(const char* text, std::size_t length, int32_t line, int32_t offset, std::size_t readable = 0)
      : Text(fInline), RefCount(0), Line(line), Offset(offset), Length(0), fCapacity(InlineCapacity) {
    if (length >= InlineCapacity) TakeLongText(length);  // length + 1 > InlineCapacity, no wrap-around
    // Most lexemes are short and lie well inside the text: one fixed 16-byte
    // copy takes them whole (the bytes past the text go beyond its end mark
    // and are never read). A copy sized to each lexeme would cost a
    // mispredicted branch on nearly every one.
    if (length <= 16 && readable >= 16)
      std::memcpy(Text, text, 16);
    else if (length)
      std::memcpy(Text, text, length);
    Text[length] = '\0';
    Length = static_cast<int32_t>(length);
    ++tLive;
  }
  ~KsLexLexeme() {
    if (Text != fInline) GiveLongText();
    --tLive;
  }
  KsLexLexeme(const KsLexLexeme&) = delete;
  KsLexLexeme& operator=(const KsLexLexeme&) = delete;

  void AddRef() { ++RefCount; }
  // Count - 1; true exactly when the count has just reached 0.
  bool Release() { return --RefCount == 0; }
  // Release(), and delete the lexeme when that was the last reference.
  static void Drop(KsLexLexeme* lexeme) {
    if (lexeme && lexeme->Release()) delete lexeme;
  }

  // Lexemes made and not yet deleted by the calling thread, for leak checks.
  static std::size_t LiveCount();

  static void* operator new(std::size_t size) { return KsPool::New(size); }
  static void operator delete(void* p, std::size_t size) noexcept { KsPool::Delete(p, size); }

  char* Text;         // zero-terminated copy
  int32_t RefCount;   // 0 at creation
  int32_t Line;       // line of the start, from 1
  int32_t Offset;     // offset of the start within its line
  int32_t Length;     // bytes of text
  int32_t Token = 0;  // -1 "eof", -2 "error", else the scanner's token

 private:
  static constexpr std::size_t InlineCapacity = 40;
  void TakeLongText(std::size_t length);  // storage for a text that does not fit inline
  void GiveLongText();
  // The live count is a plain thread-local: lexemes are made and freed by
  // one thread at a time.
  static inline thread_local constinit std::ptrdiff_t tLive = 0;
  uint32_t fCapacity;  // bytes of Text's storage (InlineCapacity when inline)
  char fInline[InlineCapacity];
};

// A holder of one counted reference to a lexeme (or to none).
using KsLexemeRef = KsRef<KsLexLexeme>;

// ---------------------------------------------------------------------------
// Stack of references: capacity 32 at first, growing by 32, no upper bound.
// It owns its item array, not the items. The capacity it reports grows in
// steps of 32, but the array beneath doubles when it must move, so a deep
// stack costs linear time rather than one whole copy per 32 pushes.

class KsStack {
 public:
  static constexpr int32_t GrowthStep = 32;

  KsStack();
  virtual ~KsStack();
  KsStack(const KsStack&) = delete;
  KsStack& operator=(const KsStack&) = delete;

  void Push(void* item) {
    if (fCount >= fCapacity) Grow();
    fItems[fCount++] = item;
  }
  // Removes the top item (gives nothing back); code 8 when empty.
  void Pop() {
    if (fCount == 0) ThrowPopEmpty();
    --fCount;
  }
  // The top item; code 7 when empty.
  void* Top() const {
    if (fCount == 0) ThrowNoTop();
    return fItems[fCount - 1];
  }
  int32_t Count() const { return fCount; }
  int32_t Capacity() const { return fCapacity; }
  // Item by index, 0 the bottom; not checked.
  void* Item(int32_t index) const { return fItems[index]; }

 protected:
  [[noreturn]] static void ThrowNoTop();
  [[noreturn]] static void ThrowPopEmpty();
  void Grow();

  int32_t fGrowth = GrowthStep;
  int32_t fCapacity = GrowthStep;
  int32_t fCount = 0;
  void** fItems;
  int32_t fAllocated = GrowthStep;  // slots of fItems, at least fCapacity
};

// The scanner's stack of expression lists (borrowed from the table).
class KsLexExpressionListStack : public KsStack {
 public:
  void Push(const KsLexExpressionList* list) { KsStack::Push(const_cast<KsLexExpressionList*>(list)); }
  const KsLexExpressionList* Top() const { return static_cast<const KsLexExpressionList*>(KsStack::Top()); }
};

// ---------------------------------------------------------------------------
// Character consumer: the text, delivered one byte at a time, with the marks
// and line/offset bookkeeping from which lexemes get their positions. Lines
// count from 1 and only LF starts one; the offset is 0 before the first
// character and 1 right after an LF.

// Where a consumer stands: the read index and the lexeme's start, the
// lines and offset read since that start, the last character delivered, and
// the accept and context marks, each with the line count and offset it was
// set at. A scanner that reads the buffer itself (the dense run) reads the
// cursor into locals and writes them back when it is done.
struct KsLexCursor {
  std::size_t LexemeStart = 0;
  std::size_t ReadIndex = 0;
  int32_t LineDelta = 0;  // LFs read since the lexeme start
  int32_t CurrentOffset = 0;
  int32_t CurrentChar = 0;
  bool AtEnd = false;
  std::size_t AcceptMark = 0;
  int32_t AcceptLineDelta = 0;
  int32_t AcceptOffset = 0;
  std::size_t ContextMark = 0;
  int32_t ContextLineDelta = 0;
  int32_t ContextOffset = 0;
};

class KsLexConsumer {
 public:
  explicit KsLexConsumer(int32_t value = 0, uint8_t flag = 0);
  virtual ~KsLexConsumer();
  KsLexConsumer(const KsLexConsumer&) = delete;
  KsLexConsumer& operator=(const KsLexConsumer&) = delete;

  // Delivers the next character into CurrentChar(): first the start-of-input
  // pseudo character -1, then the text's bytes (0..255). False at the end.
  virtual bool NextChar() { return ReadChar(); }
  // Appends further bytes after the limit and gives their number; 0 here.
  virtual int32_t MoreData() { return 0; }

  void MarkAccept() {
    fCursor.AcceptMark = fCursor.ReadIndex;
    fCursor.AcceptLineDelta = fCursor.LineDelta;
    fCursor.AcceptOffset = fCursor.CurrentOffset;
  }
  void MarkContext() {
    fCursor.ContextMark = fCursor.ReadIndex;
    fCursor.ContextLineDelta = fCursor.LineDelta;
    fCursor.ContextOffset = fCursor.CurrentOffset;
  }
  void RestoreContext() {
    fCursor.AcceptMark = fCursor.ContextMark;
    fCursor.AcceptLineDelta = fCursor.ContextLineDelta;
    fCursor.AcceptOffset = fCursor.ContextOffset;
  }
  // Begins a scan attempt: both marks go to the lexeme start, so the attempt
  // never falls back to a mark left by an earlier one. Characters read by an
  // attempt that an exception cut short are passed over first.
  void StartAttempt() {
    if (fCursor.ReadIndex != fCursor.LexemeStart) AdvanceToCurrent();
    MarkAccept();
    MarkContext();
  }
  void SkipLeadingNewline();
  void AdvanceToAccept() {
    fCursor.LexemeStart = fCursor.AcceptMark;
    fCursor.ReadIndex = fCursor.AcceptMark;
    StartLine += fCursor.AcceptLineDelta;
    StartOffset = fCursor.AcceptOffset;
    fCursor.LineDelta = 0;
    fCursor.CurrentOffset = fCursor.AcceptOffset;
  }
  void AdvanceToCurrent() {
    fCursor.LexemeStart = fCursor.ReadIndex;
    StartLine += fCursor.LineDelta;
    StartOffset = fCursor.CurrentOffset;
    fCursor.LineDelta = 0;
  }
  // A lexeme of the text from the lexeme start to the accept mark, then
  // AdvanceToAccept().
  KsLexemeRef AcceptedLexeme() {
    KsLexemeRef lexeme = LexemeTo(fCursor.AcceptMark);
    AdvanceToAccept();
    return lexeme;
  }
  // A lexeme of the text from the lexeme start to the read index, then
  // AdvanceToCurrent().
  KsLexemeRef CurrentLexeme() {
    KsLexemeRef lexeme = LexemeTo(fCursor.ReadIndex);
    AdvanceToCurrent();
    return lexeme;
  }

  int32_t CurrentChar() const { return fCursor.CurrentChar; }
  bool AtEnd() const { return fCursor.AtEnd; }
  void ClearAtEnd() { fCursor.AtEnd = false; }
  // Whether the start-of-input pseudo character has been delivered, so that
  // every character still to come is a byte of the buffer.
  bool PastStart() const { return fPending == 0; }

  // The cursor and marks, and the buffer beneath them, for a scanner that
  // reads the buffer itself and moves the cursor as ReadChar, MarkAccept and
  // the advances would: the bytes from the read index to the limit are the
  // text still to read.
  const KsLexCursor& Cursor() const { return fCursor; }
  KsLexCursor& Cursor() { return fCursor; }
  const unsigned char* Buffer() const { return fBuffer; }
  std::size_t Limit() const { return fLimit; }

  // Where the next lexeme starts (after a lexeme: just past it).
  int32_t StartLine = 1;
  int32_t StartOffset = 1;

  // The base NextChar.
  bool ReadChar() {
    if (fCursor.AtEnd) return false;
    if (fPending != 0) {
      fCursor.CurrentChar = fPending;
      fPending = 0;
      return true;
    }
    if (fCursor.ReadIndex >= fLimit && !FetchMore()) return false;
    const unsigned char c = fBuffer[fCursor.ReadIndex++];
    fCursor.CurrentChar = c;
    if (c == '\n') {
      ++fCursor.LineDelta;
      fCursor.CurrentOffset = 1;
    } else {
      ++fCursor.CurrentOffset;
    }
    return true;
  }

 protected:
  bool FetchMore();  // MoreData(), or set at-end

  // A lexeme of the text from the lexeme start to `end`, at the start's
  // position. The copy may read on to the buffer's end and its padding.
  KsLexemeRef LexemeTo(std::size_t end) const {
    const std::size_t start = fCursor.LexemeStart;
    const std::size_t length = end > start ? end - start : 0;
    const std::size_t readable = length && fBufferLength > start ? fBufferLength + fPadding - start : 0;
    return KsLexemeRef(new KsLexLexeme(length ? reinterpret_cast<const char*>(fBuffer + start) : "", length, StartLine,
                                       StartOffset, readable));
  }

  unsigned char* fBuffer = nullptr;  // owned, new[]
  std::size_t fBufferLength = 0;
  std::size_t fPadding = 0;  // zero bytes after fBufferLength that may be read
  std::size_t fLimit = 0;
  int32_t fPending = -1;
  int32_t fValue;
  KsLexCursor fCursor;
  uint8_t fFlag;
};

// The consumer over a copy of a zero-terminated text. The copy is followed
// by EndPadding zero bytes, so the byte at the limit is one the text never
// holds.
class KsLexStringConsumer : public KsLexConsumer {
 public:
  explicit KsLexStringConsumer(const char* text);
  static constexpr std::size_t EndPadding = 16;
};

// ---------------------------------------------------------------------------
// Scanner: longest match over the expression list on top of its list stack.

class KsLex {
 public:
  // Code 5 when the consumer or table is missing; code 6 when the table has
  // no list 0. Neither is owned.
  KsLex(KsLexConsumer* consumer, const KsLexTable* table);
  virtual ~KsLex();
  KsLex(const KsLex&) = delete;
  KsLex& operator=(const KsLex&) = delete;

  // The next lexeme, or none at the end of the text (and every time after).
  KsLexemeRef NextLexeme();

  // Empty lexemes make no progress. A table may give one at a place again
  // and again (a string open at a line end gives an empty body at every
  // request), but a caller that takes them without end would never finish:
  // past this many in a row at one place, the scan fails there with code 9.
  static constexpr int32_t MaxEmptyLexemes = 1024;

  void PushExpressionList(int32_t index);  // code 6 out of range
  void PopExpressionList();                // code 8 empty, code 7 when emptied
  void ReplaceExpressionList(int32_t index);
  void ApplyListAction(const KsLexStateRecord& record);

  // Input that matches no token. Base: code 9 with the unmatched text and
  // its position; the consumer moves past it. Giving none lets the scan skip
  // the characters read so far.
  virtual KsLexemeRef Error();
  // The lexeme for an accepted prefix. Base: AcceptedLexeme() with the token.
  // An override giving none must still move the consumer past the text.
  virtual KsLexemeRef Complete(int32_t token);

  KsLexConsumer* Consumer() const { return fConsumer; }
  const KsLexTable* Table() const { return fTable; }
  const KsLexExpressionList* CurrentList() const { return fCurrentList; }
  const KsLexExpressionListStack& ListStack() const { return *fListStack; }

 protected:
  int32_t fState = 0;

 private:
  bool RunAutomaton(const KsLexExpressionList* list, const KsLexStateRecord*& chosen);
  bool RunDense(const KsLexExpressionList* list, const KsLexStateRecord*& chosen);

  void NoteEmptyLexeme();
  std::size_t fEmptyAt = static_cast<std::size_t>(-1);
  int32_t fEmptyCount = 0;

  const KsLexTable* fTable;
  KsLexConsumer* fConsumer;
  const KsLexExpressionList* fCurrentList = nullptr;
  std::unique_ptr<KsLexExpressionListStack> fListStack;
  bool fPlainConsumer = false;  // the string consumer itself: the dense run may read its buffer
};
