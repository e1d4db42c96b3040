// KsPool: the one memory pool of the runtime's small objects (lexemes,
// their texts and parse-stack elements), so that steady scanning and
// parsing do not touch the heap.
//
// Per thread, one free list per block size (32 bytes to 64 KiB in powers of
// two) keeps what was freed for the next block of that size. The list heads
// are plain thread-local data with constant initialisation, so taking and
// giving back a block needs no initialisation check. The blocks kept go
// back to the heap when the thread ends: the object that does it is armed
// by the first block a thread takes fresh from the heap or gives back (a
// block made by another thread may be the first it gets).
#pragma once

#include <cstddef>
#include <new>

namespace KsPool {

inline constexpr int Classes = 12;  // 32 bytes << 0 .. 11
inline constexpr std::size_t Largest = std::size_t{32} << (Classes - 1);

// The class whose blocks hold `bytes`; Classes when none does.
constexpr int ClassOf(std::size_t bytes) {
  int k = 0;
  while (k < Classes && (std::size_t{32} << k) < bytes) ++k;
  return k;
}
constexpr std::size_t BlockSize(int k) { return std::size_t{32} << k; }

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

// Gives back a block of class k taken on any thread.
inline void Give(int k, void* block) {
  auto* n = static_cast<Node*>(block);
  if (!tArmed) Arm();
  n->next = tFree[k];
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
