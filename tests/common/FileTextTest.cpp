// A file's bytes as a pane's text and back: UTF-8 kept, other text one
// character a byte, the byte-order mark and the line end of new lines held
// as the file's form.
#include <gtest/gtest.h>

#include <optional>
#include <random>
#include <stdexcept>
#include <string>

#include "filebytes.h"

namespace {

std::string AllBytes() {
  std::string s;
  for (int c = 0; c < 256; ++c) s += static_cast<char>(c);
  return s;
}

// The message of what `f` throws, or "" when it throws nothing.
template <class F>
std::string Thrown(F f) {
  try {
    f();
  } catch (const std::runtime_error& e) {
    return e.what();
  }
  return "";
}

FileForm Latin1() {
  FileForm form;
  form.latin1 = true;
  return form;
}

}  // namespace

TEST(FileText, Utf8StaysAndOtherBytesAreReadAsLatin1) {
  const PaneText utf = DecodeFileText("caf\xC3\xA9 \xE2\x82\xAC", "f");
  EXPECT_FALSE(utf.form.latin1);
  EXPECT_EQ(utf.utf8, "caf\xC3\xA9 \xE2\x82\xAC");

  const PaneText latin = DecodeFileText("caf\xE9", "f");
  EXPECT_TRUE(latin.form.latin1);
  EXPECT_EQ(latin.utf8, "caf\xC3\xA9");

  // Every byte but NUL round-trips through a single-byte file.
  const std::string bytes = AllBytes().substr(1);
  const PaneText all = DecodeFileText(bytes, "f");
  ASSERT_TRUE(all.form.latin1);
  EXPECT_TRUE(IsUtf8(all.utf8));
  EXPECT_EQ(EncodeFileText(all.utf8, all.form, "f"), bytes);
  EXPECT_EQ(EncodeFileText(all.utf8, FileForm{}, "f"), all.utf8);
}

TEST(FileText, NulBytesAndUnwritableCharactersAreRefusedNamingTheFile) {
  EXPECT_EQ(Thrown([] { DecodeFileText(std::string("ab\0c", 4), "/x/y.c"); }),
            "File '/x/y.c' holds a NUL byte (at byte 2) and cannot be opened as text");
  EXPECT_EQ(Thrown([] { EncodeFileText("a\r\nb \xE2\x82\xAC\r\n", Latin1(), "/x/y.pas"); }),
            "File '/x/y.pas' was not written: line 2 holds a character that a single-byte (Latin-1) file "
            "cannot hold");
}

TEST(FileText, Utf8CheckRefusesMalformedForms) {
  struct Case {
    const char* bytes;
    bool valid;
  } cases[] = {
      {"", true},
      {"plain", true},
      {"\xC3\xA9", true},
      {"\xF0\x9F\x98\x80", true},
      {"\xF4\x8F\xBF\xBF", true},
      {"\xC0\x80", false},          // overlong NUL
      {"\xE0\x80\x80", false},      // overlong
      {"\xED\xA0\x80", false},      // surrogate
      {"\xF4\x90\x80\x80", false},  // above U+10FFFF
      {"\xC3", false},              // cut short
      {"\xE2\x82", false},
      {"\x80", false},
      {"\xC3\x28", false},
  };
  for (const Case& c : cases) EXPECT_EQ(IsUtf8(c.bytes), c.valid) << c.bytes;
}

TEST(FileText, FirstLineThatASingleByteFileCannotHold) {
  struct Case {
    const char* utf8;
    std::optional<int> line;
  } cases[] = {
      {"", std::nullopt},
      {"caf\xC3\xA9 \xC3\xBF\r\n\xC2\x80", std::nullopt},  // U+00E9, U+00FF, U+0080
      {"a\r\nb \xC4\x80", 2},                              // U+0100
      {"a\nb\rc\r\n\xE2\x82\xAC", 4},                      // LF, lone CR, CR LF
      {"\xF0\x9F\x98\x80", 1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FirstLineBeyondLatin1(c.utf8), c.line) << c.utf8;
    // Exactly where writing the single-byte form fails.
    if (c.line) {
      EXPECT_THROW(EncodeFileText(c.utf8, Latin1(), "f"), std::runtime_error) << c.utf8;
    } else {
      EXPECT_NO_THROW(EncodeFileText(c.utf8, Latin1(), "f")) << c.utf8;
    }
  }
}

// The mark belongs to the file: the text never holds it, and writing puts
// it back first, once.
TEST(FileText, ALeadingByteOrderMarkIsHeldAsideAndWrittenFirst) {
  struct Case {
    std::string bytes;
    std::string text;
    bool mark;
    bool latin1;
  } cases[] = {
      {"\xEF\xBB\xBFint a;\n", "int a;\n", true, false},
      {"\xEF\xBB\xBF", "", true, false},
      {"\xEF\xBB\xBF\xEF\xBB\xBFx", "\xEF\xBB\xBFx", true, false},     // a second one is text
      {"int a;\xEF\xBB\xBF\n", "int a;\xEF\xBB\xBF\n", false, false},  // only a leading one
      {"\xEF\xBB", "\xC3\xAF\xC2\xBB", false, true},                   // half a mark: not UTF-8
      // Before single-byte text the mark is the file's mark all the same,
      // and the rest reads as it would without it.
      {"\xEF\xBB\xBFint a; /* caf\xE9 */\n", "int a; /* caf\xC3\xA9 */\n", true, true},
      {"\xEF\xBB\xBF\xEF\xBB\xBF\xE9", "\xC3\xAF\xC2\xBB\xC2\xBF\xC3\xA9", true, true},
  };
  for (const Case& c : cases) {
    const PaneText t = DecodeFileText(c.bytes, "f");
    EXPECT_EQ(t.utf8, c.text) << c.bytes;
    EXPECT_EQ(t.form.byteOrderMark, c.mark) << c.bytes;
    EXPECT_EQ(t.form.latin1, c.latin1) << c.bytes;
    EXPECT_EQ(EncodeFileText(t.utf8, t.form, "f"), c.bytes);
  }
  // An edit at the very start goes after the mark, in the file's form.
  for (const std::string rest : {"int a;\n", "int \xE9;\n"}) {
    const PaneText t = DecodeFileText("\xEF\xBB\xBF" + rest, "f");
    EXPECT_EQ(EncodeFileText("X" + t.utf8, t.form, "f"), "\xEF\xBB\xBFX" + rest);
  }
}

TEST(FileText, NewLinesTakeTheLineEndTheFileUsesMost) {
  struct Case {
    const char* text;
    LineEnd end;
  } cases[] = {
      {"", LineEnd::CrLf},
      {"one line", LineEnd::CrLf},
      {"a\r\nb\r\n", LineEnd::CrLf},
      {"a\nb\n", LineEnd::Lf},
      {"a\rb\r", LineEnd::Cr},
      {"a\r\r\n", LineEnd::CrLf},      // CR CR LF: a CR and a CR LF, a tie
      {"a\nb\r\nc\n", LineEnd::Lf},    // LF outnumbers CR LF
      {"a\nb\r\n", LineEnd::CrLf},     // a tie with CR LF
      {"a\nb\r", LineEnd::Lf},         // LF and CR tie
      {"a\rb\rc\n", LineEnd::Cr},      // the file that ends with LF
      {"a\rb\nc\r\n", LineEnd::CrLf},  // one of each
  };
  for (const Case& c : cases) {
    EXPECT_EQ(MostCommonLineEnd(c.text), c.end) << c.text;
    EXPECT_EQ(DecodeFileText(c.text, "f").form.lineEnd, c.end) << c.text;
  }
  EXPECT_EQ(LineEndBytes(LineEnd::CrLf), "\r\n");
  EXPECT_EQ(LineEndBytes(LineEnd::Lf), "\n");
  EXPECT_EQ(LineEndBytes(LineEnd::Cr), "\r");
}

// Whatever a file holds but NUL, its text written in its form gives its
// bytes back.
TEST(FileText, EveryFileWrittenInItsFormGivesItsBytesBack) {
  std::mt19937 rng(20261218);
  const std::string pieces[] = {
      "a", "int x;", " ", "\r\n", "\n", "\r", "\xC3\xA9", "\xE2\x82\xAC", "\xEF\xBB\xBF", "\xE9", "\xFF", "\x1A", "\t"};
  for (int round = 0; round < 2000; ++round) {
    std::string bytes;
    const int n = static_cast<int>(rng() % 12);
    for (int i = 0; i < n; ++i) bytes += pieces[rng() % std::size(pieces)];
    const PaneText t = DecodeFileText(bytes, "f");
    EXPECT_TRUE(IsUtf8(t.utf8)) << bytes;
    EXPECT_EQ(EncodeFileText(t.utf8, t.form, "f"), bytes);
  }
}
