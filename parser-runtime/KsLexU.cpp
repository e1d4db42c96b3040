#include "KsLexU.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <limits>
#include <map>
#include <new>
#include <stdexcept>
#include <typeinfo>
#include <unordered_map>

#include "KsPool.h"
#include "KsResource.h"

// ---------------------------------------------------------------------------
// Block allocator

void* KsAllocBlock(std::size_t size, void*& handle) {
  if (size <= KsHeapBlockLimit) return ::operator new(size);
  void* block = std::malloc(size);
  if (!block) throw KsException(ksErrOutOfMemory, KsMsg::OutOfMemory);
  handle = block;
  return block;
}

void KsFreeBlock(void* block, std::size_t size, void* handle) {
  if (size <= KsHeapBlockLimit)
    ::operator delete(block);
  else
    std::free(handle ? handle : block);
}

// ---------------------------------------------------------------------------
// Expression list

namespace {

[[noreturn]] void ThrowInvalidTable(const char* name) {
  throw KsException::CreateFmtStr(ksErrInvalidTable, KsMsg::InvalidTable, name);
}

}  // namespace

KsLexExpressionList::KsLexExpressionList() = default;

KsLexExpressionList::~KsLexExpressionList() {
  if (fBlock) KsFreeBlock(fBlock, fBlockSize, fHandle);
}

void KsLexExpressionList::Allocate(uint32_t size) {
  fBlock = static_cast<unsigned char*>(KsAllocBlock(size, fHandle));
  fBlockSize = size;
}

std::unique_ptr<KsLexExpressionList> KsLexExpressionList::CreateFromMemory(const void* source, std::size_t available,
                                                                           const char* name) {
  const auto* src = static_cast<const unsigned char*>(source);
  if (!src || available < KsLexBlockHeaderSize) ThrowInvalidTable(name);
  if (static_cast<int32_t>(KsRead32(src)) != KsLexMagic) ThrowInvalidTable(name);
  const uint32_t size = KsRead32(src + 4);
  if (size < KsLexBlockHeaderSize || size > available) ThrowInvalidTable(name);
  auto list = std::make_unique<KsLexExpressionList>();
  list->Allocate(size);
  std::memcpy(list->fBlock, src, size);
  list->Fixup(name);
  return list;
}

std::unique_ptr<KsLexExpressionList> KsLexExpressionList::CreateFromStream(KsResourceStream& stream, const char* name) {
  const std::size_t start = stream.Position();
  unsigned char header[KsLexBlockHeaderSize];
  if (stream.Read(header, sizeof header) != sizeof header) ThrowInvalidTable(name);
  const uint32_t size = KsRead32(header + 4);
  if (size < KsLexBlockHeaderSize || size > stream.Size() - start) ThrowInvalidTable(name);
  auto list = std::make_unique<KsLexExpressionList>();
  list->Allocate(size);
  stream.Seek(static_cast<int64_t>(start));
  if (stream.Read(list->fBlock, size) != size) ThrowInvalidTable(name);
  list->Fixup(name);
  return list;
}

namespace {

// The next state of every character 0..255 from one row, as NextState finds
// it: the first entry whose low exceeds the character gives -1, the first
// entry that holds it gives its next state. One pass over the row; a
// character is written once, so the cost is the row's length plus 256.
using KsCharRow = std::array<int32_t, 256>;

void DecodeRow(const int32_t* row, KsCharRow& next) {
  constexpr int32_t undecided = -2;
  next.fill(undecided);
  int64_t lowest = 0;  // every character below is decided
  const int32_t count = row[0];
  for (int32_t k = 0; k < count && lowest < 256; ++k) {
    const int64_t low = row[1 + 3 * k], high = row[2 + 3 * k];
    const int32_t to = row[3 + 3 * k];
    for (; lowest < std::min<int64_t>(low, 256); ++lowest)
      if (next[static_cast<std::size_t>(lowest)] == undecided) next[static_cast<std::size_t>(lowest)] = -1;
    for (int64_t c = std::max(low, lowest); c <= std::min<int64_t>(high, 255); ++c)
      if (next[static_cast<std::size_t>(c)] == undecided) next[static_cast<std::size_t>(c)] = to;
    while (lowest < 256 && next[static_cast<std::size_t>(lowest)] != undecided) ++lowest;
  }
  for (int32_t& n : next)
    if (n == undecided) n = -1;
}

}  // namespace

// Takes the header's fields and checks that everything the scanner will
// read lies inside the block: the record and row-offset tables, every row
// with all its entries, and every next state. The offsets stay as stored;
// rows are reached as block + offset. All sizes are summed in 64 bits. A row
// that several states share is checked and decoded once, so loading costs
// time in proportion to the block's size.
void KsLexExpressionList::Fixup(const char* name) {
  const uint64_t size = fBlockSize;
  if (size < KsLexBlockHeaderSize || static_cast<int32_t>(KsRead32(fBlock)) != KsLexMagic) ThrowInvalidTable(name);
  const int32_t states = static_cast<int32_t>(KsRead32(fBlock + 40));
  const uint32_t rowTable = KsRead32(fBlock + 48);
  const uint32_t records = KsRead32(fBlock + 52);
  if (states < 1) ThrowInvalidTable(name);
  const uint64_t n = static_cast<uint64_t>(states);
  // Records and rows are read as 32-bit words where they lie.
  if (records % 4 != 0 || records + n * KsLexRecordSize > size) ThrowInvalidTable(name);
  if (rowTable % 4 != 0 || rowTable + n * 4 > size) ThrowInvalidTable(name);

  const auto* rows = reinterpret_cast<const uint32_t*>(fBlock + rowTable);
  std::unordered_map<uint32_t, int32_t> distinct;  // row offset -> index in distinctRows
  std::vector<uint32_t> distinctRows;
  std::vector<int32_t> rowOf(static_cast<std::size_t>(n));
  for (uint64_t s = 0; s < n; ++s) {
    const uint32_t row = rows[s];
    auto [it, added] = distinct.try_emplace(row, static_cast<int32_t>(distinctRows.size()));
    rowOf[s] = it->second;
    if (!added) continue;
    distinctRows.push_back(row);
    if (row % 4 != 0 || row + uint64_t{4} > size) ThrowInvalidTable(name);
    const auto* words = reinterpret_cast<const int32_t*>(fBlock + row);
    const int32_t count = words[0];
    if (count < 0 || row + 4 + static_cast<uint64_t>(count) * KsLexEntrySize > size) ThrowInvalidTable(name);
    for (int32_t e = 0; e < count; ++e) {
      const int32_t next = words[1 + 3 * e + 2];
      if (next < 0 || next >= states) ThrowInvalidTable(name);
    }
  }
  const auto* recs = reinterpret_cast<const KsLexStateRecord*>(fBlock + records);
  // A start state that ignores, or ends its lexeme at the context mark,
  // would let the scanner loop without moving on.
  if (recs[0].Flags & (KsLexFlag::Ignore | KsLexFlag::EndAtContext)) ThrowInvalidTable(name);

  fStateCount = states;
  fRowTableOffset = rowTable;
  fRecordTableOffset = records;
  fRows = rows;
  fRecords = recs;
  CheckContextEndings(name, distinctRows, rowOf);
  BuildCharClasses(distinctRows, rowOf);
}

// An accepting state that ends its lexeme at the context mark, reached from
// the start over characters without passing a context state, ends the
// lexeme where it began: nothing is consumed, and the next attempt finds
// the same lexeme again, for ever. Such a table is refused. (The
// start-of-input pseudo character is left out: it is read once only.)
void KsLexExpressionList::CheckContextEndings(const char* name, const std::vector<uint32_t>& distinctRows,
                                              const std::vector<int32_t>& rowOf) const {
  constexpr int32_t endFlags = KsLexFlag::Accept | KsLexFlag::EndAtContext;
  bool any = false;
  for (int32_t s = 1; s < fStateCount && !any; ++s)
    any = (fRecords[s].Flags & (endFlags | KsLexFlag::Context)) == endFlags;
  if (!any) return;

  // The states each distinct row leads to on some character.
  std::vector<std::vector<int32_t>> successors(distinctRows.size());
  KsCharRow next;
  for (std::size_t r = 0; r < distinctRows.size(); ++r) {
    DecodeRow(reinterpret_cast<const int32_t*>(fBlock + distinctRows[r]), next);
    std::vector<int32_t>& out = successors[r];
    out.assign(next.begin(), next.end());
    std::sort(out.begin(), out.end());
    out.erase(std::unique(out.begin(), out.end()), out.end());
    if (!out.empty() && out.front() < 0) out.erase(out.begin());
  }
  std::vector<bool> seen(static_cast<std::size_t>(fStateCount));
  std::vector<int32_t> work{0};
  seen[0] = true;
  while (!work.empty()) {
    const int32_t s = work.back();
    work.pop_back();
    for (int32_t t : successors[static_cast<std::size_t>(rowOf[static_cast<std::size_t>(s)])]) {
      if (seen[static_cast<std::size_t>(t)]) continue;
      seen[static_cast<std::size_t>(t)] = true;
      const int32_t flags = fRecords[t].Flags;
      if (flags & KsLexFlag::Context) continue;  // the mark moves past the start from here on
      if ((flags & endFlags) == endFlags) ThrowInvalidTable(name);
      work.push_back(t);
    }
  }
}

void KsLexExpressionList::BuildCharClasses(const std::vector<uint32_t>& distinctRows,
                                           const std::vector<int32_t>& rowOf) {
  fDense.reset();
  fDenseState.reset();
  if (fStateCount > MaxDenseStates) return;  // rows are scanned instead
  const int32_t n = fStateCount;
  constexpr int32_t passOverFlags = KsLexFlag::Accept | KsLexFlag::Ignore;
  constexpr int32_t passOverMask = passOverFlags | KsLexFlag::Pop | KsLexFlag::Push | KsLexFlag::EndAtContext;
  for (int32_t s = 0; s < n; ++s)
    if (fRecords[s].Flags & KsLexFlag::Context) return;

  std::vector<KsCharRow> decoded(distinctRows.size());
  for (std::size_t r = 0; r < distinctRows.size(); ++r)
    DecodeRow(reinterpret_cast<const int32_t*>(fBlock + distinctRows[r]), decoded[r]);
  std::map<std::vector<int32_t>, uint8_t> classOf;
  std::vector<std::vector<int32_t>> columns;
  for (int32_t c = 0; c < 256; ++c) {
    // The zero byte ends the buffers the dense form reads (texts never hold
    // one): it has no transition in any state.
    std::vector<int32_t> column(static_cast<std::size_t>(n), -1);
    for (int32_t s = 0; s < n && c != 0; ++s)
      column[static_cast<std::size_t>(s)] =
          decoded[static_cast<std::size_t>(rowOf[static_cast<std::size_t>(s)])][static_cast<std::size_t>(c)];
    auto [it, added] = classOf.emplace(column, static_cast<uint8_t>(columns.size()));
    if (added) columns.push_back(std::move(column));
    fCharClass[c] = it->second;
  }
  int32_t shift = 0;
  while ((std::size_t{1} << shift) < columns.size()) ++shift;
  if ((static_cast<int64_t>(n) << shift) > DenseNone) return;

  // Renumber: passed-over states without and with transitions, other
  // accepting states, the rest.
  auto deadEnd = [&](int32_t s) {
    for (const auto& column : columns)
      if (column[static_cast<std::size_t>(s)] >= 0) return false;
    return true;
  };
  std::vector<int32_t> order;
  std::vector<int32_t> internal(static_cast<std::size_t>(n));
  int32_t dead = 0, passOver = 0, accepting = 0;
  for (int kind = 0; kind < 4; ++kind)
    for (int32_t s = 0; s < n; ++s) {
      const int32_t flags = fRecords[s].Flags;
      const int k = (flags & passOverMask) == passOverFlags ? (deadEnd(s) ? 0 : 1)
                    : (flags & KsLexFlag::Accept)           ? 2
                                                            : 3;
      if (k != kind) continue;
      internal[static_cast<std::size_t>(s)] = static_cast<int32_t>(order.size());
      order.push_back(s);
      dead += k == 0;
      passOver += k <= 1;
      accepting += k <= 2;
    }

  const std::size_t width = std::size_t{1} << shift;
  fDense = std::make_unique<uint16_t[]>(static_cast<std::size_t>(n) * width);  // padding never read
  for (std::size_t id = 0; id < order.size(); ++id)
    for (std::size_t k = 0; k < columns.size(); ++k) {
      const int32_t next = columns[k][static_cast<std::size_t>(order[id])];
      fDense[(id << shift) + k] =
          next < 0 ? DenseNone : static_cast<uint16_t>(internal[static_cast<std::size_t>(next)] << shift);
    }
  fDenseState = std::make_unique<int32_t[]>(order.size());
  std::copy(order.begin(), order.end(), fDenseState.get());
  fClassShift = shift;
  fStartRow = internal[0] << shift;
  fDeadEndLimit = dead << shift;
  fPassOverLimit = passOver << shift;
  fAcceptLimit = accepting << shift;
}

// ---------------------------------------------------------------------------
// Scanner table

KsLexTable::KsLexTable(const char* name) {
  KsTableLoadHook();
  std::unique_ptr<KsResourceStream> stream = KsResourceStream::Open(ResourceName);
  if (!stream) throw KsException::CreateFmtStr(ksErrOpenTable, KsMsg::OpenTable, name);
  Load(name, *stream);
}

KsLexTable::KsLexTable(const char* name, KsResourceStream& stream) {
  KsTableLoadHook();
  Load(name, stream);
}

void KsLexTable::Load(const char* name, KsResourceStream& stream) {
  unsigned char header[KsLexTableHeaderSize];
  if (stream.Read(header, sizeof header) != sizeof header) ThrowInvalidTable(name);
  if (static_cast<int32_t>(KsRead32(header + 4)) != KsLexMagic) ThrowInvalidTable(name);
  const int32_t count = static_cast<int32_t>(KsRead32(header));
  // Lists are added one by one: a count larger than the data fails at the
  // first missing block, before anything of that size is allocated.
  for (int32_t i = 0; i < count; ++i) fLists.push_back(KsLexExpressionList::CreateFromStream(stream, name));
}

KsLexTable::~KsLexTable() {
  for (auto& list : fLists) list.reset();
}

const KsLexExpressionList* KsLexTable::ExpressionList(int32_t index) const {
  if (index < 0 || index >= ListCount()) throw KsException::CreateFmtLong(ksErrListIndex, KsMsg::ListIndex, index);
  return fLists[static_cast<std::size_t>(index)].get();
}

// ---------------------------------------------------------------------------
// Lexemes

static_assert(KsPool::ClassOf(sizeof(KsLexLexeme)) < KsPool::Classes, "lexemes come from the pool");

void KsLexLexeme::TakeLongText(std::size_t length) {
  if (length > static_cast<std::size_t>(std::numeric_limits<int32_t>::max()) - 1)
    throw std::length_error("lexeme text too long");
  const std::size_t need = length + 1;
  const int k = KsPool::ClassOf(need);
  if (k < KsPool::Classes) {
    fCapacity = static_cast<uint32_t>(KsPool::BlockSize(k));
    Text = static_cast<char*>(KsPool::Take(k));
  } else {
    fCapacity = static_cast<uint32_t>(need);
    Text = static_cast<char*>(::operator new(need));
  }
}

void KsLexLexeme::GiveLongText() {
  const int k = KsPool::ClassOf(fCapacity);
  if (k < KsPool::Classes && KsPool::BlockSize(k) == fCapacity)
    KsPool::Give(k, Text);
  else
    ::operator delete(Text);
}

std::size_t KsLexLexeme::LiveCount() { return static_cast<std::size_t>(tLive); }

// ---------------------------------------------------------------------------
// Stack

KsStack::KsStack() : fItems(new void*[GrowthStep]) {}

KsStack::~KsStack() { delete[] fItems; }

void KsStack::Grow() {
  if (fCapacity > std::numeric_limits<int32_t>::max() - fGrowth) throw std::bad_alloc();
  fCapacity += fGrowth;
  if (fCapacity <= fAllocated) return;
  const int32_t allocated =
      fAllocated > std::numeric_limits<int32_t>::max() / 2 ? fCapacity : std::max(fCapacity, fAllocated * 2);
  void** items = new void*[static_cast<std::size_t>(allocated)];
  std::memcpy(items, fItems, static_cast<std::size_t>(fCount) * sizeof(void*));
  delete[] fItems;
  fItems = items;
  fAllocated = allocated;
}

void KsStack::ThrowNoTop() { throw KsException(ksErrNoTop, KsMsg::NoTop); }

void KsStack::ThrowPopEmpty() { throw KsException(ksErrPopEmpty, KsMsg::PopEmpty); }

// ---------------------------------------------------------------------------
// Consumer

KsLexConsumer::KsLexConsumer(int32_t value, uint8_t flag) : fValue(value), fFlag(flag) {}

KsLexConsumer::~KsLexConsumer() { delete[] fBuffer; }

bool KsLexConsumer::FetchMore() {
  const int32_t n = MoreData();
  if (n > 0) {
    // Never past the bytes the buffer really holds.
    const std::size_t room = fBufferLength > fLimit ? fBufferLength - fLimit : 0;
    fLimit += std::min(static_cast<std::size_t>(n), room);
  }
  if (fCursor.ReadIndex < fLimit) return true;
  fCursor.AtEnd = true;
  return false;
}

void KsLexConsumer::SkipLeadingNewline() {
  ++fCursor.LexemeStart;
  ++StartLine;
  --fCursor.AcceptLineDelta;
  --fCursor.ContextLineDelta;
  StartOffset = 1;
}

KsLexStringConsumer::KsLexStringConsumer(const char* text) : KsLexConsumer(0, 0) {
  const std::size_t length = text ? std::strlen(text) : 0;
  // The zero bytes after the text end the dense run and let short lexemes
  // be copied in one fixed-size move.
  fBuffer = new unsigned char[length + EndPadding];
  if (length) std::memcpy(fBuffer, text, length);
  std::memset(fBuffer + length, 0, EndPadding);
  fBufferLength = length;
  fPadding = EndPadding;
  fLimit = length;
}

// ---------------------------------------------------------------------------
// Scanner

KsLex::KsLex(KsLexConsumer* consumer, const KsLexTable* table) : fTable(table), fConsumer(consumer) {
  if (!table || !consumer) throw KsException(ksErrMissingLexParts, KsMsg::MissingLexParts);
  fListStack = std::make_unique<KsLexExpressionListStack>();
  // The string consumer keeps the base NextChar and ends its buffer with a
  // zero byte: the dense run reads that buffer directly.
  const std::type_info& type = typeid(*consumer);
  fPlainConsumer = type == typeid(KsLexStringConsumer);
  PushExpressionList(0);
}

KsLex::~KsLex() = default;

void KsLex::PushExpressionList(int32_t index) {
  fListStack->Push(fTable->ExpressionList(index));
  fCurrentList = fListStack->Top();
}

void KsLex::PopExpressionList() {
  fListStack->Pop();
  fCurrentList = fListStack->Top();
}

void KsLex::ReplaceExpressionList(int32_t index) {
  fListStack->Pop();
  PushExpressionList(index);
}

void KsLex::ApplyListAction(const KsLexStateRecord& record) {
  const int32_t action = record.Flags & (KsLexFlag::Pop | KsLexFlag::Push);
  if (action == (KsLexFlag::Pop | KsLexFlag::Push))
    ReplaceExpressionList(record.ListIndex);
  else if (action == KsLexFlag::Pop)
    PopExpressionList();
  else if (action == KsLexFlag::Push)
    PushExpressionList(record.ListIndex);
}

// Flattened: the lexeme's making and the list actions are taken in whole,
// whatever the compiler would weigh across files.
[[gnu::flatten]] KsLexemeRef KsLex::NextLexeme() {
  KsLexConsumer& c = *fConsumer;
  for (;;) {
    const KsLexExpressionList* list = fCurrentList;
    const KsLexStateRecord* chosen = list->StateRecord(0);
    bool readAny;
    if (fPlainConsumer && c.PastStart() && list->fDense) {
      readAny = RunDense(list, chosen);
    } else {
      c.ClearAtEnd();
      c.StartAttempt();
      readAny = RunAutomaton(list, chosen);
    }
    if (!readAny) return {};  // the text has ended

    if (chosen->Flags & KsLexFlag::EndAtContext) c.RestoreContext();
    if (chosen->Flags & KsLexFlag::Ignore) {
      c.AdvanceToAccept();
      if (chosen->Flags & (KsLexFlag::Pop | KsLexFlag::Push)) ApplyListAction(*chosen);
      continue;
    }
    if (!(chosen->Flags & KsLexFlag::Accept)) {
      if (KsLexemeRef r = Error()) return r;
      c.AdvanceToCurrent();
      continue;
    }
    if (chosen->Flags & (KsLexFlag::Pop | KsLexFlag::Push)) ApplyListAction(*chosen);
    if (c.Cursor().AcceptMark == c.Cursor().LexemeStart) NoteEmptyLexeme();
    if ((chosen->Flags & KsLexFlag::LeadingNewline) && c.StartLine != 1 && c.StartOffset != 1) c.SkipLeadingNewline();
    if (KsLexemeRef r = Complete(chosen->Token)) return r;
  }
}

// Longest match: reads until no transition exists, marking every accepting
// state passed (and every context state). Gives whether anything was read.
bool KsLex::RunAutomaton(const KsLexExpressionList* list, const KsLexStateRecord*& chosen) {
  KsLexConsumer& c = *fConsumer;
  int32_t state = 0;
  bool readAny = false;
  while (c.NextChar()) {
    readAny = true;
    state = list->NextState(c.CurrentChar(), state);
    if (state < 0) break;
    const KsLexStateRecord* record = list->StateRecord(state);
    if (record->Flags & KsLexFlag::Accept) {
      c.MarkAccept();
      chosen = record;
    }
    if (record->Flags & KsLexFlag::Context) c.MarkContext();
  }
  fState = state;
  return readAny;
}

// The same run over the string consumer's buffer, which ends in a zero byte
// the text never holds: the run reads the consumer's cursor into locals and
// writes them back at the end, transitions come from the list's dense form,
// and the zero byte, whose class has no transition anywhere, stops the run
// at the end of the text without a bounds test per character. An attempt
// that ends in an ignored lexeme with no list action and no context ending
// (white space, comment characters) is finished here and the next attempt
// begins at once, exactly as NextLexeme would do it. The run begins its attempts itself. It leaves
// the context mark alone: a dense list has no context states, so no lexeme
// it gives ends at that mark, and the next attempt sets the mark anew.
[[gnu::always_inline]] inline bool KsLex::RunDense(const KsLexExpressionList* list, const KsLexStateRecord*& chosen) {
  KsLexConsumer& c = *fConsumer;
  if (c.Cursor().ReadIndex != c.Cursor().LexemeStart) c.AdvanceToCurrent();
  const uint8_t* charClass = list->fCharClass;
  const uint16_t* dense = list->fDense.get();
  // Rows are word-sized and unsigned, as the loads give them, so that
  // indexing needs no sign or zero extension in the loop's dependency chain.
  const std::size_t startRow = static_cast<std::size_t>(list->fStartRow);
  const std::size_t acceptLimit = static_cast<std::size_t>(list->fAcceptLimit);
  const std::size_t passOverLimit = static_cast<std::size_t>(list->fPassOverLimit);
  const std::size_t deadEndLimit = static_cast<std::size_t>(list->fDeadEndLimit);
  constexpr std::size_t kNoRow = static_cast<std::size_t>(-1);
  const unsigned char* buffer = c.Buffer();
  const std::size_t limit = c.Limit();
  const std::size_t entry = c.Cursor().ReadIndex;
  std::size_t index = entry;
  std::size_t attemptStart;  // also the lexeme start
  int32_t lineDelta = c.Cursor().LineDelta;
  int32_t offset = c.Cursor().CurrentOffset;
  bool atEnd = false;
  std::size_t acceptMark = index;
  int32_t acceptLineDelta = lineDelta;
  int32_t acceptOffset = offset;
  std::size_t row;
  std::size_t chosenRow;
  for (;;) {
    row = startRow;
    chosenRow = kNoRow;  // row of the last accepting state, if any
    attemptStart = index;
    for (;;) {
      const unsigned char b = buffer[index++];
      if (b == '\n') {
        ++lineDelta;
        offset = 1;
      } else {
        ++offset;
      }
      const uint16_t next = dense[row + charClass[b]];
      if (next == KsLexExpressionList::DenseNone) {
        if (index > limit) {  // the end mark: nothing was read, the state stays
          --index;
          --offset;
          atEnd = true;
        } else {
          row = kNoRow;
        }
        break;
      }
      row = next;
      if (row < acceptLimit) {
        acceptMark = index;
        acceptLineDelta = lineDelta;
        acceptOffset = offset;
        chosenRow = row;
        // Nothing can follow, and nobody sees the lookahead character of a
        // passed-over lexeme: do not read it.
        if (row < deadEndLimit) break;
      }
    }
    if (chosenRow >= passOverLimit) break;  // also when nothing was accepted
    // Pass over the ignored lexeme (AdvanceToAccept) and start the next
    // attempt with both marks at its start (StartAttempt).
    index = acceptMark;
    c.StartLine += acceptLineDelta;
    c.StartOffset = acceptOffset;
    lineDelta = 0;
    offset = acceptOffset;
    acceptLineDelta = 0;
    atEnd = false;
  }
  KsLexCursor& cursor = c.Cursor();
  cursor.LexemeStart = attemptStart;
  cursor.ReadIndex = index;
  cursor.LineDelta = lineDelta;
  cursor.CurrentOffset = offset;
  // An attempt that read nothing stands at the end of the text, just after
  // the last character an earlier attempt read, which stays the current one.
  if (index > entry) cursor.CurrentChar = buffer[index - 1];
  cursor.AcceptMark = acceptMark;
  cursor.AcceptLineDelta = acceptLineDelta;
  cursor.AcceptOffset = acceptOffset;
  cursor.AtEnd = atEnd;
  const int32_t shift = list->fClassShift;
  if (chosenRow != kNoRow) chosen = list->StateRecord(list->fDenseState[chosenRow >> shift]);
  fState = row == kNoRow ? -1 : list->fDenseState[row >> shift];
  return index > attemptStart;
}

[[gnu::noinline]] void KsLex::NoteEmptyLexeme() {
  KsLexConsumer& c = *fConsumer;
  const std::size_t start = c.Cursor().LexemeStart;
  if (start != fEmptyAt) {
    fEmptyAt = start;
    fEmptyCount = 0;
  }
  if (++fEmptyCount > MaxEmptyLexemes)
    throw KsException::CreateFmtLexeme(ksErrInvalidToken, KsMsg::InvalidToken, c.StartLine, c.StartOffset, "", 0);
}

KsLexemeRef KsLex::Error() {
  // The lexeme is held by the ref, so it is freed as the exception leaves.
  KsLexemeRef unmatched = fConsumer->CurrentLexeme();
  throw KsException::CreateFmtLexeme(ksErrInvalidToken, KsMsg::InvalidToken, unmatched->Line, unmatched->Offset,
                                     unmatched->Text, static_cast<std::size_t>(unmatched->Length));
}

KsLexemeRef KsLex::Complete(int32_t token) {
  KsLexemeRef lexeme = fConsumer->AcceptedLexeme();
  lexeme->Token = token;
  return lexeme;
}
