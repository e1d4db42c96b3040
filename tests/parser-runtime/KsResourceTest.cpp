/*
 * Exercises the store of named byte blocks, filled by the build or by KsRegisterResource, and the
 * streams opened over them. A name is looked up without regard to case and yields a stream, or
 * null when nothing matches. Reads and seeks are cut to the block's bounds instead of failing.
 */
#include <gtest/gtest.h>

#include <string>

#include "KsResource.h"

namespace {

std::string ReadAll(KsResourceStream& s) {
  std::string out(s.Size(), '\0');
  EXPECT_EQ(s.Read(out.data(), out.size()), out.size());
  return out;
}

// Blocks embedded by the build: directly into this program, and through a
// static library that nothing here refers to.
TEST(KsResource, EmbeddedBlocksAreFoundByNameInAnyCase) {
  for (const char* name : {"Test_Embedded", "test_embedded", "TEST_EMBEDDED"}) {
    auto s = KsResourceStream::Open(name);
    ASSERT_NE(s, nullptr) << name;
    // The carriage return has to come back too: the bytes are embedded as they are, with no
    // newline translation.
    EXPECT_EQ(ReadAll(*s), "Embedded bytes\r\nsecond line\n");
  }
  auto probe = KsResourceStream::Open("probe_block");
  ASSERT_NE(probe, nullptr) << "a block embedded in a static library was dropped by the linker";
  EXPECT_EQ(ReadAll(*probe), "probe");

  // An empty block still gives a stream, unlike an unknown name, which gives null.
  auto empty = KsResourceStream::Open("Test_Empty");
  ASSERT_NE(empty, nullptr);
  EXPECT_EQ(empty->Size(), 0u);
  char c;
  EXPECT_EQ(empty->Read(&c, 1), 0u);
}

TEST(KsResource, UnknownNameGivesNoStream) {
  EXPECT_EQ(KsResourceStream::Open("no such block"), nullptr);
  EXPECT_EQ(KsResourceStream::Open("Test_Embedde"), nullptr);
  EXPECT_EQ(KsResourceStream::Open(""), nullptr);
}

TEST(KsResource, RegisteredBlockReplacesEarlierOfSameName) {
  static const char first[] = "one";
  static const char second[] = "two!";
  KsRegisterResource("Replace_Me", first, 3);
  KsRegisterResource("REPLACE_ME", second, 4);
  auto s = KsResourceStream::Open("replace_me");
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(ReadAll(*s), "two!");
}

TEST(KsResourceStream, ReadAndSeekStayInsideTheBlock) {
  const char bytes[] = "0123456789";
  KsResourceStream s(bytes, 10);
  char buf[16] = {};
  EXPECT_EQ(s.Read(buf, 4), 4u);
  EXPECT_EQ(std::string(buf, 4), "0123");
  EXPECT_EQ(s.Position(), 4u);

  EXPECT_EQ(s.Seek(-2, KsSeekOrigin::End), 8u);
  EXPECT_EQ(s.Read(buf, 16), 2u);  // only what is left
  EXPECT_EQ(std::string(buf, 2), "89");
  EXPECT_EQ(s.Read(buf, 16), 0u);

  struct SeekCase {
    int64_t offset;
    KsSeekOrigin origin;
    std::size_t expected;
  };
  // The position carries over from case to case, so their order matters: 3, then 3 + 2 = 5, then 5
  // - 1 = 4, and 4 - 100 stops at 0. INT64_MAX from the end would overflow if simply added to 10,
  // yet must stop at 10.
  const SeekCase cases[] = {
      {3, KsSeekOrigin::Begin, 3},      {2, KsSeekOrigin::Current, 5},     {-1, KsSeekOrigin::Current, 4},
      {-100, KsSeekOrigin::Current, 0}, {100, KsSeekOrigin::Begin, 10},    {0, KsSeekOrigin::End, 10},
      {5, KsSeekOrigin::End, 10},       {INT64_MIN, KsSeekOrigin::End, 0}, {INT64_MAX, KsSeekOrigin::End, 10},
  };
  for (const auto& c : cases) EXPECT_EQ(s.Seek(c.offset, c.origin), c.expected) << c.offset;
  EXPECT_EQ(s.Size(), 10u);
}

}  // namespace
