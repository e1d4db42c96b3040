// The number readers of the constant actions.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "CReduce.h"

namespace {

// Checks that OctalToInt and HexToInt skip the suffix letters, give 0 when no digits are left, and
// keep the low 32 bits as a signed value.
struct NumberCase {
  const char* text;
  int32_t value;
};

TEST(NumberReaders, OctalToInt) {
  // Octal 37777777777 is 2^32 - 1 and reads as -1; 40000000000 is 2^32 and wraps to 0.
  const NumberCase cases[] = {
      {"017", 15},
      {"017L", 15},
      {"017uL", 15},
      {"017LuUl", 15},
      {"0", 0},
      {"00", 0},
      {"", 0},
      {"L", 0},
      {"0101", 65},
      {"0777", 511},
      {"037777777777", -1},
      {"040000000000", 0},
      {"017777777777", INT32_MAX},
      {"020000000000", INT32_MIN},
      {"0123456701234567", 0x77053977},  // wraps modulo 2^32
  };
  for (const NumberCase& c : cases) EXPECT_EQ(OctalToInt(c.text), c.value) << c.text;
}

TEST(NumberReaders, HexToInt) {
  // The last row has 17 digits, more than 64 bits hold, so a wider accumulator must wrap correctly
  // too.
  const NumberCase cases[] = {
      {"0x1FuL", 31},
      {"0XAB", 171},
      {"0xab", 171},
      {"0x41", 65},
      {"0x", 0},
      {"0xUL", 0},
      {"", 0},
      {"0", 0},
      {"0xffffffff", -1},
      {"0x100000000", 0},
      {"0x7fffffff", INT32_MAX},
      {"0x80000000", INT32_MIN},
      {"0x123456789", 0x23456789},
      {"0xfFfFfFfFfFfFfFfF1", static_cast<int32_t>(0xFFFFFFF1u)},
  };
  for (const NumberCase& c : cases) EXPECT_EQ(HexToInt(c.text), c.value) << c.text;
}

}  // namespace
