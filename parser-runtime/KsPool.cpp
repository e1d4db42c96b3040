#include "KsPool.h"

namespace KsPool {

namespace {

// Gives every block a thread's free lists keep back to the heap when the
// thread ends.
struct Release {
  ~Release() {
    for (Node*& head : tFree)
      while (head) {
        Node* n = head;
        head = n->next;
        ::operator delete(n);
      }
  }
};

}  // namespace

void Arm() {
  thread_local Release release;
  (void)release;
  tArmed = true;
}

void* Fresh(int k) {
  if (!tArmed) Arm();
  return ::operator new(BlockSize(k));
}

}  // namespace KsPool
