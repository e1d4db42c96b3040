// KsRef: a holder of one counted reference to a runtime object (a lexeme or
// a parse-stack element), or to none. The runtime hands its objects out in
// these, so one nobody stores is freed even when an exception passes.
//
// T counts its own references: AddRef() adds one, Release() takes one away
// and tells whether it was the last, and the static Drop(T*) releases and
// deletes on the last (and takes none).
#pragma once

#include <cstddef>
#include <utility>

template <typename T>
class KsRef {
 public:
  KsRef() = default;
  KsRef(std::nullptr_t) {}
  explicit KsRef(T* object) : fObject(object) {
    if (fObject) fObject->AddRef();
  }
  KsRef(const KsRef& other) : KsRef(other.fObject) {}
  KsRef(KsRef&& other) noexcept : fObject(other.fObject) { other.fObject = nullptr; }
  KsRef& operator=(KsRef other) noexcept {
    std::swap(fObject, other.fObject);
    return *this;
  }
  ~KsRef() { T::Drop(fObject); }

  T* get() const { return fObject; }
  T* operator->() const { return fObject; }
  T& operator*() const { return *fObject; }
  explicit operator bool() const { return fObject != nullptr; }
  void reset() { KsRef().swap(*this); }
  void swap(KsRef& other) noexcept { std::swap(fObject, other.fObject); }

  // Gives up this reference without deleting the object, even when the
  // count reaches 0; the caller stores the object at once (which adds a
  // reference) or deletes it.
  T* Detach() {
    T* object = fObject;
    fObject = nullptr;
    if (object) object->Release();
    return object;
  }

 private:
  T* fObject = nullptr;
};
