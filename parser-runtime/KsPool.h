// KsPool: the one memory pool of the runtime's small objects (lexemes,
// their texts and parse-stack elements), so that steady scanning and
// parsing do not touch the heap.
//
// Per thread, one free list per block size (16 bytes to 64 KiB) keeps what
// was freed for the next block of that size. The list heads are plain
// thread-local data with constant initialisation, so taking and giving back
// a block needs no initialisation check. The blocks kept go
// back to the heap when the thread ends: the object that does it is armed
// by the first block a thread takes fresh from the heap or gives back (a
// block made by another thread may be the first it gets).
#pragma once

#include <cstddef>
#include <new>

namespace KsPool {

// Block sizes: 16 to 128 bytes in steps of 16 (objects are kept close to
// their size, which keeps the parse stack's working set small), then powers
// of two up to 64 KiB.
inline constexpr int Classes = 17;
constexpr std::size_t BlockSize(int k) {
  return k < 8 ? std::size_t{16} * static_cast<std::size_t>(k + 1) : std::size_t{128} << (k - 7);
}
// The class whose blocks hold `bytes`; Classes when none does.
constexpr int ClassOf(std::size_t bytes) {
  if (bytes <= 128) return bytes == 0 ? 0 : static_cast<int>((bytes - 1) / 16);
  int k = 8;
  while (k < Classes && BlockSize(k) < bytes) ++k;
  return k;
}

struct Node {
  Node* next;
};
inline thread_local constinit Node* tFree[Classes] = {};
inline thread_local constinit bool tArmed = false;

void* Fresh(int k);  // a new heap block of class k; arms the thread-end release
void Arm();          // arms it

// A block of class k (k < Classes).
inline void* Take(int k) {
  if (Node* n = tFree[k]) {
    tFree[k] = n->next;
    return n;
  }
  return Fresh(k);
}

// Gives back a block of class k taken on any thread. A list that was empty
// is the only place the thread may not have armed the release yet.
inline void Give(int k, void* block) {
  auto* n = static_cast<Node*>(block);
  Node* head = tFree[k];
  if (!head && !tArmed) Arm();
  n->next = head;
  tFree[k] = n;
}

// Memory for an object of `size` bytes: from the pool when a class holds
// it, else from the heap. Delete gives it back the same way.
inline void* New(std::size_t size) {
  const int k = ClassOf(size);
  return k < Classes ? Take(k) : ::operator new(size);
}
inline void Delete(void* block, std::size_t size) noexcept {
  if (!block) return;
  const int k = ClassOf(size);
  if (k < Classes)
    Give(k, block);
  else
    ::operator delete(block);
}

}  // namespace KsPool
