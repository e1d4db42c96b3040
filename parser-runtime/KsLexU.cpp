#include "KsLexU.h"

#include <atomic>
#include <cstdlib>
#include <limits>
#include <new>
#include <stdexcept>
#include <typeinfo>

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

inline uint32_t Read32(const unsigned char* p) {
  uint32_t v;
  std::memcpy(&v, p, 4);
  return v;
}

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

std::unique_ptr<KsLexExpressionList> KsLexExpressionList::CreateFromMemory(const void* source,
                                                                         std::size_t available,
                                                                         const char* name) {
  const auto* src = static_cast<const unsigned char*>(source);
  if (!src || available < KsLexBlockHeaderSize) ThrowInvalidTable(name);
  if (static_cast<int32_t>(Read32(src)) != KsLexMagic) ThrowInvalidTable(name);
  const uint32_t size = Read32(src + 4);
  if (size < KsLexBlockHeaderSize || size > available) ThrowInvalidTable(name);
  auto list = std::make_unique<KsLexExpressionList>();
  list->Allocate(size);
  std::memcpy(list->fBlock, src, size);
  list->Fixup(name);
  return list;
}

std::unique_ptr<KsLexExpressionList> KsLexExpressionList::CreateFromStream(KsResourceStream& stream,
                                                                         const char* name) {
  const std::size_t start = stream.Position();
  unsigned char header[KsLexBlockHeaderSize];
  if (stream.Read(header, sizeof header) != sizeof header) ThrowInvalidTable(name);
  const uint32_t size = Read32(header + 4);
  if (size < KsLexBlockHeaderSize || size > stream.Size() - start) ThrowInvalidTable(name);
  auto list = std::make_unique<KsLexExpressionList>();
  list->Allocate(size);
  stream.Seek(static_cast<int64_t>(start));
  if (stream.Read(list->fBlock, size) != size) ThrowInvalidTable(name);
  list->Fixup(name);
  return list;
}

// Takes the header's fields and checks that everything the scanner will
// read lies inside the block: the record and row-offset tables, every row
// with all its entries, and every next state. The offsets stay as stored;
// rows are reached as block + offset. All sizes are summed in 64 bits.
void KsLexExpressionList::Fixup(const char* name) {
  const uint64_t size = fBlockSize;
  if (size < KsLexBlockHeaderSize || static_cast<int32_t>(Read32(fBlock)) != KsLexMagic) ThrowInvalidTable(name);
  const int32_t states = static_cast<int32_t>(Read32(fBlock + 40));
  const uint32_t rowTable = Read32(fBlock + 48);
  const uint32_t records = Read32(fBlock + 52);
  if (states < 1) ThrowInvalidTable(name);
  const uint64_t n = static_cast<uint64_t>(states);
  // Records and rows are read as 32-bit words where they lie.
  if (records % 4 != 0 || records + n * KsLexRecordSize > size) ThrowInvalidTable(name);
  if (rowTable % 4 != 0 || rowTable + n * 4 > size) ThrowInvalidTable(name);

  const auto* rows = reinterpret_cast<const uint32_t*>(fBlock + rowTable);
  for (uint64_t s = 0; s < n; ++s) {
    const uint32_t row = rows[s];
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
  if (static_cast<int32_t>(Read32(header + 4)) != KsLexMagic) ThrowInvalidTable(name);
  const int32_t count = static_cast<int32_t>(Read32(header));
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
// Lexemes and their pool

namespace {

std::atomic<std::size_t> gLiveLexemes{0};

// Per-thread free lists: lexeme objects, and text buffers of 64 << k bytes.
// Freed memory is kept for the next lexemes and returned when the thread ends.
struct LexemePool {
  static constexpr int TextClasses = 11;  // 64 bytes .. 64 KiB
  struct Node {
    Node* next;
  };
  Node* objects = nullptr;
  Node* texts[TextClasses] = {};

  ~LexemePool() {
    Drain(objects);
    for (Node*& t : texts) Drain(t);
  }
  static void Drain(Node*& head) {
    while (head) {
      Node* n = head;
      head = n->next;
      ::operator delete(n);
    }
  }
  static int TextClass(std::size_t bytes) {
    int k = 0;
    while (k < TextClasses && (std::size_t{64} << k) < bytes) ++k;
    return k;  // TextClasses: too large for the pool
  }
};

thread_local LexemePool gPool;

}  // namespace

void* KsLexLexeme::operator new(std::size_t size) {
  if (size == sizeof(KsLexLexeme) && gPool.objects) {
    LexemePool::Node* n = gPool.objects;
    gPool.objects = n->next;
    return n;
  }
  return ::operator new(size);
}

void KsLexLexeme::operator delete(void* p, std::size_t size) noexcept {
  if (!p) return;
  if (size != sizeof(KsLexLexeme)) {
    ::operator delete(p);
    return;
  }
  auto* n = static_cast<LexemePool::Node*>(p);
  n->next = gPool.objects;
  gPool.objects = n;
}

KsLexLexeme::KsLexLexeme(const char* text, std::size_t length, int32_t line, int32_t offset)
    : Text(fInline), RefCount(0), Line(line), Offset(offset), Length(0), fCapacity(InlineCapacity) {
  if (length > static_cast<std::size_t>(std::numeric_limits<int32_t>::max()) - 1)
    throw std::length_error("lexeme text too long");
  const std::size_t need = length + 1;
  if (need > InlineCapacity) {
    const int k = LexemePool::TextClass(need);
    if (k < LexemePool::TextClasses) {
      fCapacity = static_cast<uint32_t>(std::size_t{64} << k);
      if (LexemePool::Node* n = gPool.texts[k]) {
        gPool.texts[k] = n->next;
        Text = reinterpret_cast<char*>(n);
      } else {
        Text = static_cast<char*>(::operator new(fCapacity));
      }
    } else {
      fCapacity = static_cast<uint32_t>(need);
      Text = static_cast<char*>(::operator new(need));
    }
  }
  if (length) std::memcpy(Text, text, length);
  Text[length] = '\0';
  Length = static_cast<int32_t>(length);
  gLiveLexemes.fetch_add(1, std::memory_order_relaxed);
}

KsLexLexeme::~KsLexLexeme() {
  if (Text != fInline) {
    const int k = LexemePool::TextClass(fCapacity);
    if (k < LexemePool::TextClasses && (std::size_t{64} << k) == fCapacity) {
      auto* n = reinterpret_cast<LexemePool::Node*>(Text);
      n->next = gPool.texts[k];
      gPool.texts[k] = n;
    } else {
      ::operator delete(Text);
    }
  }
  gLiveLexemes.fetch_sub(1, std::memory_order_relaxed);
}

std::size_t KsLexLexeme::LiveCount() { return gLiveLexemes.load(std::memory_order_relaxed); }

// ---------------------------------------------------------------------------
// Stack

KsStack::KsStack() : fItems(new void*[GrowthStep]) {}

KsStack::~KsStack() { delete[] fItems; }

void KsStack::Grow() {
  if (fCapacity > std::numeric_limits<int32_t>::max() - fGrowth) throw std::bad_alloc();
  const int32_t capacity = fCapacity + fGrowth;
  void** items = new void*[static_cast<std::size_t>(capacity)];
  std::memcpy(items, fItems, static_cast<std::size_t>(fCount) * sizeof(void*));
  delete[] fItems;
  fItems = items;
  fCapacity = capacity;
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
  if (fReadIndex < fLimit) return true;
  fAtEnd = true;
  return false;
}

void KsLexConsumer::SkipLeadingNewline() {
  ++fLexemeStart;
  ++StartLine;
  --fAcceptLineDelta;
  --fContextLineDelta;
  StartOffset = 1;
}

KsLexemeRef KsLexConsumer::AcceptedLexeme() {
  const std::size_t length = fAcceptMark > fLexemeStart ? fAcceptMark - fLexemeStart : 0;
  KsLexemeRef lexeme(new KsLexLexeme(length ? reinterpret_cast<const char*>(fBuffer + fLexemeStart) : "", length,
                                     StartLine, StartOffset));
  AdvanceToAccept();
  return lexeme;
}

KsLexemeRef KsLexConsumer::CurrentLexeme() {
  const std::size_t length = fReadIndex > fLexemeStart ? fReadIndex - fLexemeStart : 0;
  KsLexemeRef lexeme(new KsLexLexeme(length ? reinterpret_cast<const char*>(fBuffer + fLexemeStart) : "", length,
                                     StartLine, StartOffset));
  AdvanceToCurrent();
  return lexeme;
}

KsLexStringConsumer::KsLexStringConsumer(const char* text) : KsLexConsumer(0, 0) {
  const std::size_t length = text ? std::strlen(text) : 0;
  if (length) {
    fBuffer = new unsigned char[length];
    std::memcpy(fBuffer, text, length);
  }
  fBufferLength = length;
  fLimit = length;
}

// ---------------------------------------------------------------------------
// Scanner

KsLex::KsLex(KsLexConsumer* consumer, const KsLexTable* table) : fTable(table), fConsumer(consumer) {
  if (!table || !consumer) throw KsException(ksErrMissingLexParts, KsMsg::MissingLexParts);
  fListStack = std::make_unique<KsLexExpressionListStack>();
  // Consumers that keep the base NextChar are read through it directly.
  const std::type_info& type = typeid(*consumer);
  fPlainConsumer = type == typeid(KsLexConsumer) || type == typeid(KsLexStringConsumer);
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

KsLexemeRef KsLex::NextLexeme() { return fPlainConsumer ? Scan<true>() : Scan<false>(); }

template <bool PlainConsumer>
KsLexemeRef KsLex::Scan() {
  KsLexConsumer& c = *fConsumer;
  for (;;) {
    const KsLexExpressionList* list = fCurrentList;
    const KsLexStateRecord* chosen = list->StateRecord(0);
    int32_t state = 0;
    bool readAny = false;
    c.ClearAtEnd();
    c.StartAttempt();
    // Longest match: run until no transition, remembering the last accept.
    while (PlainConsumer ? c.ReadChar() : c.NextChar()) {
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
    if (!readAny) return {};  // the text has ended

    if (chosen->Flags & KsLexFlag::EndAtContext) c.RestoreContext();
    if (chosen->Flags & KsLexFlag::Ignore) {
      c.AdvanceToAccept();
      ApplyListAction(*chosen);
      continue;
    }
    if (!(chosen->Flags & KsLexFlag::Accept)) {
      if (KsLexemeRef r = Error()) return r;
      c.AdvanceToCurrent();
      continue;
    }
    ApplyListAction(*chosen);
    if ((chosen->Flags & KsLexFlag::LeadingNewline) && c.StartLine != 1 && c.StartOffset != 1)
      c.SkipLeadingNewline();
    if (KsLexemeRef r = Complete(chosen->Token)) return r;
  }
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
