#include "KsResource.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <unordered_map>

namespace {

struct Block {
  const void* data;
  std::size_t size;
};

// Keys are names folded to upper case (ASCII), so lookup ignores case.
std::string FoldName(std::string_view name) {
  std::string key(name);
  for (char& c : key)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return key;
}

// Built on first use, so registrations from static initialisers in any
// order find it ready.
std::unordered_map<std::string, Block>& Registry() {
  static std::unordered_map<std::string, Block> registry;
  return registry;
}

}  // namespace

void KsRegisterResource(std::string_view name, const void* data, std::size_t size) {
  Registry()[FoldName(name)] = Block{data, size};
}

KsResourceStream::KsResourceStream(const void* data, std::size_t size)
    : fData(static_cast<const unsigned char*>(data)), fSize(data ? size : 0) {}

std::unique_ptr<KsResourceStream> KsResourceStream::Open(std::string_view name) {
  auto& registry = Registry();
  auto it = registry.find(FoldName(name));
  if (it == registry.end()) return nullptr;
  return std::make_unique<KsResourceStream>(it->second.data, it->second.size);
}

std::size_t KsResourceStream::Read(void* buffer, std::size_t count) {
  const std::size_t n = std::min(count, fSize - fPosition);
  if (n) std::memcpy(buffer, fData + fPosition, n);
  fPosition += n;
  return n;
}

std::size_t KsResourceStream::Seek(int64_t offset, KsSeekOrigin origin) {
  int64_t base = 0;
  if (origin == KsSeekOrigin::Current) base = static_cast<int64_t>(fPosition);
  if (origin == KsSeekOrigin::End) base = static_cast<int64_t>(fSize);
  // Clamp without overflow: offsets beyond either end stop at that end.
  int64_t target;
  if (offset < 0)
    target = (offset == INT64_MIN || -offset >= base) ? 0 : base + offset;
  else
    target = (offset >= static_cast<int64_t>(fSize) - base) ? static_cast<int64_t>(fSize) : base + offset;
  fPosition = static_cast<std::size_t>(target);
  return fPosition;
}
