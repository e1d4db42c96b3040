# Run as: cmake -DIN=<file> -DOUT=<file.cpp> -DNAME=<resname> -P KsEmbedResource.cmake
# Writes a C++ source holding IN's bytes that registers them under NAME.
file(READ "${IN}" hex HEX)
string(LENGTH "${hex}" digits)
math(EXPR size "${digits} / 2")
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
string(REGEX REPLACE "((0x..,){16})" "\\1\n" bytes "${bytes}")
file(WRITE "${OUT}.tmp"
"// Generated from ${IN}; do not edit.
#include <cstddef>
#include <string_view>

void KsRegisterResource(std::string_view name, const void* data, std::size_t size);

namespace {
// One zero byte more than the resource, so an empty file still gives an array.
alignas(16) const unsigned char kBytes[] = {
${bytes}0x00};

struct Registration {
  Registration() { KsRegisterResource(\"${NAME}\", kBytes, ${size}u); }
} registration;
}  // namespace
")
file(RENAME "${OUT}.tmp" "${OUT}")
