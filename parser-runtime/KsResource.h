// KsResource: named byte blocks compiled into the program, opened by name
// through a small read-only stream.
//
// Blocks are put into a program with the CMake function ks_embed_resource(),
// which registers them before main() runs, also when they sit in a static
// library. Names are looked up without regard to ASCII case ("DFA" and "dfa"
// are one name).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>

enum class KsSeekOrigin { Begin, Current, End };

// A read-only stream over bytes that it does not own: an embedded block, or
// any memory the caller keeps alive while the stream is used.
class KsResourceStream {
 public:
  KsResourceStream(const void* data, std::size_t size);

  // The block registered under `name`, or none when no block has that name.
  static std::unique_ptr<KsResourceStream> Open(std::string_view name);

  // Copies up to `count` bytes from the current position and moves past
  // them; gives the number copied (less than asked at the end of the block).
  std::size_t Read(void* buffer, std::size_t count);
  // Moves the position, kept within 0 .. Size(); gives the new position.
  std::size_t Seek(int64_t offset, KsSeekOrigin origin = KsSeekOrigin::Begin);
  std::size_t Position() const { return fPosition; }
  std::size_t Size() const { return fSize; }
  // The whole block, for readers that take it in one piece.
  const unsigned char* Data() const { return fData; }

 private:
  const unsigned char* fData;
  std::size_t fSize;
  std::size_t fPosition = 0;
};

// Registers a block under a name; the bytes must outlive every stream opened
// over them. A later registration of the same name replaces the earlier one.
// Called by the code that ks_embed_resource() generates.
void KsRegisterResource(std::string_view name, const void* data, std::size_t size);
