// Characters and line ends through the whole road, with the program's own
// tables: generated C texts with multi-byte characters, byte-order marks,
// character escapes and every kind of line end put in, checked by what
// must hold for any text: the caret after an error never stands inside a
// character, and the Pascal text of UTF-8 C text is UTF-8.
#include <algorithm>
#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

#include "c_text_generator.h"
#include "filebytes.h"
#include "text_cases.h"

namespace {

constexpr std::string_view Bom = "\xEF\xBB\xBF";

class Random {
 public:
  explicit Random(uint32_t seed) : state_(seed * 2654435761u + 12345u) {}
  uint32_t Next() {
    state_ ^= state_ << 13;
    state_ ^= state_ >> 17;
    state_ ^= state_ << 5;
    return state_;
  }
  std::size_t Below(std::size_t n) { return Next() % n; }

 private:
  uint32_t state_;
};

// The generated text with its line ends made LF, CR LF or CR alone.
std::string WithLineEnds(const std::string& text, std::string_view lineEnd) {
  std::string out;
  for (char c : text)
    if (c == '\n')
      out += lineEnd;
    else
      out += c;
  return out;
}

std::string_view PickLineEnd(Random& r) {
  static constexpr std::array<std::string_view, 3> ends = {"\n", "\r\n", "\r"};
  return ends[r.Below(ends.size())];
}

// A string body of about 255 characters, mixing one-, two-, three- and
// four-byte characters and escapes, so the cut falls anywhere among them.
std::string MixedBody(Random& r) {
  static constexpr std::array<std::string_view, 7> pieces = {
      "a", " ", "\xC3\xA9", "\xE2\x82\xAC", "\xF0\x9F\x98\x80", "\\n", "\xC2\xA0"};
  std::string body;
  const std::size_t characters = 245 + r.Below(20);
  for (std::size_t i = 0; i < characters; ++i) body += pieces[r.Below(pieces.size())];
  return body;
}

std::string HexEscape(Random& r) {
  static constexpr char digits[] = "0123456789abcdef";
  const std::size_t code = 1 + r.Below(255);
  return std::string("'\\x") + digits[code / 16] + digits[code % 16] + "'";
}

// Valid C text: global declarations with long mixed strings and hexadecimal
// character escapes ahead of a generated text, perhaps behind a byte-order
// mark, with one kind of line end.
std::string ValidText(uint32_t seed) {
  Random r(seed);
  std::string text = r.Below(2) ? std::string(Bom) : std::string();
  for (int i = 0; i < 3; ++i) {
    text += "char *s" + std::to_string(i) + " = \"" + MixedBody(r) + "\";\n";
    text += "char c" + std::to_string(i) + " = " + HexEscape(r) + ";\n";
  }
  text += GenerateCText(800, seed);
  return WithLineEnds(text, PickLineEnd(r));
}

// A generated text with characters the scanner refuses, marks and escapes
// put in at random places (never inside a character).
std::string TextWithStrayCharacters(uint32_t seed) {
  static constexpr std::array<std::string_view, 8> strays = {"\xC3\xA9", "\xE2\x82\xAC", "\xC2\xA0", "\xF0\x9F\x98\x80",
                                                             Bom,        "'\\xe9'",      "'\\xff'",  "\"\xC3\xA9\""};
  Random r(seed);
  std::string text = GenerateCText(600, seed);  // ASCII: every byte starts a character
  std::vector<std::size_t> at;
  for (std::size_t n = 1 + r.Below(4); n > 0; --n) at.push_back(r.Below(text.size() + 1));
  std::sort(at.rbegin(), at.rend());  // from the back, so earlier places stay put
  for (std::size_t p : at) text.insert(p, strays[r.Below(strays.size())]);
  if (r.Below(3) == 0) text.insert(0, Bom);
  return WithLineEnds(text, PickLineEnd(r));
}

// Byte offset in `text` of the pane's 1-based (line, column), the pane
// ending lines at CR LF, LF and a lone CR; npos past the end of the line.
std::size_t PaneOffset(std::string_view text, int line, int column) {
  std::size_t start = 0;
  for (int l = 1; l < line; ++l) {
    const std::size_t end = text.find_first_of("\r\n", start);
    if (end == std::string_view::npos) return std::string_view::npos;
    start = end + (text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n' ? 2 : 1);
  }
  const std::size_t lineEnd = std::min(text.find_first_of("\r\n", start), text.size());
  const std::size_t at = start + static_cast<std::size_t>(column - 1);
  return at < lineEnd ? at : std::string_view::npos;
}

bool StartsCharacter(char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }

TEST(CharactersAndLineEnds, ValidUtf8TextGivesUtf8PascalText) {
  for (uint32_t seed = 1; seed <= 150; ++seed) {
    const std::string c = ValidText(seed);
    ASSERT_TRUE(IsUtf8(c));
    const RoadResult r = TranslateC(c);
    ASSERT_EQ(r.status, StatusSuccess) << "seed " << seed << ": line " << r.line << ", column " << r.column;
    ASSERT_TRUE(IsUtf8(r.pascal)) << "seed " << seed;
  }
}

TEST(CharactersAndLineEnds, AfterAnyErrorTheCaretStandsOnACharacterBoundary) {
  int errors = 0;
  for (uint32_t seed = 1; seed <= 400; ++seed) {
    const std::string c = TextWithStrayCharacters(seed);
    ASSERT_TRUE(IsUtf8(c));
    const RoadResult r = TranslateC(c, seed % 4 == 0);
    EXPECT_TRUE(IsUtf8(r.pascal)) << "seed " << seed;
    if (!r.error) continue;
    ++errors;
    const std::size_t at = PaneOffset(c, r.line, r.column);
    if (at != std::string::npos) {
      ASSERT_TRUE(StartsCharacter(c[at])) << "seed " << seed << ": line " << r.line << ", column " << r.column;
    }
  }
  EXPECT_GT(errors, 200);  // most of the texts must fail somewhere
}

// A file from an old Mac ends each line with a CR alone: it translates as
// the same text with LF or CR LF does, and an error is on the pane's line.
TEST(CharactersAndLineEnds, LinesEndedByACrAloneTranslateLikeAnyOther) {
  const std::string lines = "int a; // note\nint b;\nint c;\n";
  const RoadResult lf = TranslateC(lines);
  ASSERT_EQ(lf.status, StatusSuccess);
  EXPECT_NE(lf.pascal.find("c:Integer;"), std::string::npos) << Visible(lf.pascal);
  for (std::string_view end : {"\r\n", "\r"}) {
    const RoadResult r = TranslateC(WithLineEnds(lines, end));
    EXPECT_EQ(r.status, StatusSuccess);
    EXPECT_PASCAL(lf.pascal, r.pascal);
  }
  const RoadResult error = TranslateC("int a; // note\rint b;\rint c d;\r");
  EXPECT_EQ(error.status, StatusError);
  EXPECT_EQ(error.line, 3);
}

// Whatever ends the lines, a text gives the same Pascal text.
TEST(CharactersAndLineEnds, GeneratedTextsGiveTheSameTextForEveryLineEnd) {
  for (uint32_t seed = 1; seed <= 20; ++seed) {
    const std::string text = GenerateCText(2000, seed);
    const RoadResult lf = TranslateC(text);
    ASSERT_EQ(lf.status, StatusSuccess) << "seed " << seed;
    for (std::string_view end : {"\r\n", "\r"}) EXPECT_EQ(TranslateC(WithLineEnds(text, end)).pascal, lf.pascal);
  }
}

}  // namespace
