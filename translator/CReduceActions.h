// What the reduce actions share. Each production's Pascal text is built by
// one small action; the actions live in files of one construct family each
// and are reached through one table from production number to action:
//
//   CReduceExpressions.cpp   constants, string literals, expressions   1–88
//   CReduceDeclarations.cpp  declarations and type specifiers          89–213
//   CReduceStatements.cpp    statements, function definitions, the
//                            translation unit, the empty string        214–259, 315
//   CReduceDeclarators.cpp   pointer, array, function and abstract
//                            declarators                               260–314
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

#include "CReduce.h"

// The phrase being reduced, as its action sees it.
class Phrase {
 public:
  explicit Phrase(CYaccClass& parser) : parser_(parser) {}

  // $k: the text of child k (children counted from 0). An action may take
  // the text over or change it: the child is popped right after the call.
  std::string& operator[](int32_t k) { return parser_.Text(k); }
  // lexeme k: the source text of terminal child k.
  std::string Lexeme(int32_t k) { return parser_.Lexeme(k); }

 private:
  CYaccClass& parser_;
};

// An action returns the Pascal text of its phrase.
using ReduceAction = std::string (*)(Phrase& p);

// One slot a production number; an empty slot takes the default "{n}".
inline constexpr int32_t ActionSlots = 316;
using ActionTable = std::array<ReduceAction, ActionSlots>;

// Each family fills the slots of its own productions.
void AddExpressionActions(ActionTable& table);
void AddDeclarationActions(ActionTable& table);
void AddStatementActions(ActionTable& table);
void AddDeclaratorActions(ActionTable& table);

// The text tests and cuts the actions use. Positions and counts never reach
// outside the text: a cut longer than the text leaves it empty.
namespace ctext {

inline constexpr std::string_view CRLF = "\r\n";

inline bool Contains(std::string_view text, std::string_view part) { return text.find(part) != std::string_view::npos; }
inline bool BeginsWith(std::string_view text, std::string_view part) { return text.substr(0, part.size()) == part; }
inline bool EndsWith(std::string_view text, std::string_view part) {
  return text.size() >= part.size() && text.substr(text.size() - part.size()) == part;
}
// The text without its first n characters.
inline std::string DropFirst(std::string_view text, std::size_t n) {
  return std::string(text.substr(n < text.size() ? n : text.size()));
}
// The text without its last n characters.
inline std::string DropLast(std::string_view text, std::size_t n) {
  return std::string(text.substr(0, n < text.size() ? text.size() - n : 0));
}
// The first n characters of the text. The text is UTF-8: a character is a
// byte with the continuation bytes (10xxxxxx) after it, so no cut leaves
// half a character.
inline std::string First(std::string_view text, std::size_t n) {
  std::size_t end = 0;
  for (std::size_t count = 0; end < text.size(); ++end)
    if ((static_cast<unsigned char>(text[end]) & 0xC0) != 0x80 && count++ == n) break;
  return std::string(text.substr(0, end));
}
// The UTF-8 text of the character with a code from 1 to 255 (Latin-1).
inline std::string Latin1Character(unsigned char code) {
  if (code < 0x80) return std::string(1, static_cast<char>(code));
  return {static_cast<char>(0xC0 | (code >> 6)), static_cast<char>(0x80 | (code & 0x3F))};
}
// The text up to and including the first `c`; empty without one.
inline std::string UpToAndIncluding(std::string_view text, char c) {
  const std::size_t at = text.find(c);
  return std::string(at == std::string_view::npos ? std::string_view() : text.substr(0, at + 1));
}
// The text with a final ";" made a blank; unchanged when it ends otherwise.
inline std::string LastSemicolonBlank(std::string_view text) {
  std::string out(text);
  if (!out.empty() && out.back() == ';') out.back() = ' ';
  return out;
}
// The text with every CR LF removed.
inline std::string WithoutLineBreaks(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t next = text.find(CRLF, at);
    out.append(text.substr(at, next == std::string_view::npos ? std::string_view::npos : next - at));
    at = next == std::string_view::npos ? text.size() : next + CRLF.size();
  }
  return out;
}

// The pieces side by side in a new text.
template <typename... Pieces>
std::string Cat(const Pieces&... pieces) {
  std::string out;
  out.reserve((std::string_view(pieces).size() + ...));
  (out.append(pieces), ...);
  return out;
}
// `head` taken over and the pieces appended to it in place: an action that
// extends its first child's text (lists, chains of one operator) costs what
// it adds, not the whole text again.
template <typename... Pieces>
std::string Extend(std::string& head, const Pieces&... pieces) {
  std::string out = std::move(head);
  (out.append(pieces), ...);
  return out;
}

}  // namespace ctext
