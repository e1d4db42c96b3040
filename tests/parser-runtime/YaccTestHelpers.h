// Shared by the parser tests: small grammars written with the table writer,
// and a parser that takes its tokens from a list and records what the driver
// did.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "KsResource.h"
#include "KsYaccU.h"
#include "LexTableWriter.h"
#include "YaccTableWriter.h"

inline std::unique_ptr<KsYaccTable> LoadYacc(const std::vector<uint8_t>& bytes, const char* name = "t.llr") {
  KsResourceStream stream(bytes.data(), bytes.size());
  return std::make_unique<KsYaccTable>(name, stream);
}

template <typename F>
void ExpectKsCode(F f, int code, const char* message = nullptr) {
  try {
    f();
    ADD_FAILURE() << "no exception, expected code " << code;
  } catch (const KsException& e) {
    EXPECT_EQ(e.Code, code) << e.Message();
    if (message) {
      EXPECT_EQ(e.Message(), message);
    }
  }
}

inline YaccAction Shift(int32_t symbol, uint32_t state, bool sync = false) {
  return {symbol, YaccActionKind::Shift, state, sync};
}
inline YaccAction ReduceBy(int32_t symbol, uint32_t production, bool sync = false) {
  return {symbol, YaccActionKind::Reduce, production, sync};
}
inline YaccAction AcceptOn(int32_t symbol) { return {symbol, YaccActionKind::Accept, 0, false}; }
inline YaccAction Conflict(int32_t symbol, uint32_t list) { return {symbol, YaccActionKind::Conflict, list, false}; }

// --- Expression grammar: tokens n = 1, + = 2.
//   0: start -> E eof      1: E -> E + n      2: E -> n
namespace expr {
inline constexpr int32_t N = 1, Plus = 2, E = YaccNonterminal(1);

inline YaccTableDescription Grammar() {
  YaccTableDescription t;
  t.productions = {{2, 0}, {3, E}, {1, E}};
  t.rows.resize(5);
  t.rows[0].actions = {Shift(N, 2)};
  t.rows[0].gotos = {{E, 1}};
  t.rows[1].actions = {Shift(Plus, 3), AcceptOn(-1)};
  t.rows[2].actions = {ReduceBy(Plus, 2), ReduceBy(-1, 2)};
  t.rows[3].actions = {Shift(N, 4)};
  t.rows[4].actions = {ReduceBy(Plus, 1), ReduceBy(-1, 1)};
  return t;
}
}  // namespace expr

// --- A grammar that needs three tokens of lookahead after the first a:
//   0: S' -> S    1: S -> X a b b    2: S -> a a b c    3: X -> a
// State 2 (after the first a) has a conflict on a, decided by list 0:
// a b b reduces by 3, a b c shifts to state 4.
namespace lr3 {
inline constexpr int32_t A = 1, B = 2, C = 3, D = 4, S = YaccNonterminal(1), X = YaccNonterminal(2);

inline LexListDesc Decider() {
  return {{
      {0, 0, 0, {{A, A, 1}}},
      {0, 0, 0, {{B, B, 2}}},
      {0, 0, 0, {{B, B, 3}, {C, C, 4}}},
      {3, 0, KsLexFlag::Accept | KsLexFlag::Reduce, {}},  // reduce by X -> a
      {4, 0, KsLexFlag::Accept, {}},                      // shift to state 4
  }};
}

inline YaccTableDescription Grammar() {
  YaccTableDescription t;
  t.productions = {{1, 0}, {4, S}, {4, S}, {1, X}};
  t.rows.resize(10);
  t.rows[0].actions = {Shift(A, 2)};
  t.rows[0].gotos = {{S, 1}, {X, 3}};
  t.rows[1].actions = {AcceptOn(-1)};
  t.rows[2].actions = {Conflict(A, 0)};
  t.rows[3].actions = {Shift(A, 5)};
  t.rows[4].actions = {Shift(B, 6)};  // S -> a a . b c
  t.rows[5].actions = {Shift(B, 7)};  // S -> X a . b b
  t.rows[6].actions = {Shift(C, 8)};
  t.rows[7].actions = {Shift(B, 9)};
  t.rows[8].actions = {ReduceBy(-1, 2)};
  t.rows[9].actions = {ReduceBy(-1, 1)};
  t.conflictLists = {Decider()};
  return t;
}
}  // namespace lr3

// --- Statements for error recovery: tokens x = 1, ; = 2, w = 3, y = 4, z = 5.
//   0: S' -> L   1: L -> L T   2: L -> T   3: T -> x w ;   4: T -> ;
//   5: T -> error ;
// State 1 (after L) is where recovery can resume; the tests mark it with
// sync marks, flag 4 or an error transition to state 8.
namespace stmt {
inline constexpr int32_t X = 1, Semi = 2, W = 3, Y = 4, Z = 5;
inline constexpr int32_t L = YaccNonterminal(1), T = YaccNonterminal(2);

inline YaccTableDescription Grammar() {
  YaccTableDescription t;
  t.productions = {{1, 0}, {2, L}, {1, L}, {3, T}, {1, T}, {2, T}};
  t.rows.resize(10);
  const std::vector<int32_t> follow = {X, Semi, -1};
  t.rows[0].actions = {Shift(X, 2), Shift(Semi, 6)};
  t.rows[0].gotos = {{L, 1}, {T, 7}};
  t.rows[1].actions = {Shift(X, 2), Shift(Semi, 6), AcceptOn(-1)};
  t.rows[1].gotos = {{T, 5}};
  t.rows[2].actions = {Shift(W, 3)};     // T -> x . w ;
  t.rows[3].actions = {Shift(Semi, 4)};  // T -> x w . ;
  for (int32_t s : follow) t.rows[4].actions.push_back(ReduceBy(s, 3));
  for (int32_t s : follow) t.rows[5].actions.push_back(ReduceBy(s, 1));
  for (int32_t s : follow) t.rows[6].actions.push_back(ReduceBy(s, 4));
  for (int32_t s : follow) t.rows[7].actions.push_back(ReduceBy(s, 2));
  t.rows[8].actions = {Shift(Semi, 9)};  // T -> error . ;
  for (int32_t s : follow) t.rows[9].actions.push_back(ReduceBy(s, 5));
  return t;
}
}  // namespace stmt

// A parser over a list of tokens (or over a scanner), recording every
// reduction as (production, right-hand-side length) and the texts that
// FilterLexeme saw. Each reduction's element gets the text "(" + the texts
// of its right-hand side + ")", read through ElementFromProduction, where a
// shifted element contributes its lexeme's text.
class RecordingParser : public KsYacc {
 public:
  struct Tok {
    const char* text;
    int32_t token;
  };

  RecordingParser(const KsYaccTable* table, std::vector<Tok> input)
      : KsYacc(nullptr, table), fInput(std::move(input)), fFeed(true) {}
  RecordingParser(KsLex* lex, const KsYaccTable* table) : KsYacc(lex, table) {}

  KsLexemeRef NextLexeme() override {
    if (!fFeed) return KsYacc::NextLexeme();
    if (fNext >= fInput.size()) return {};
    const Tok& t = fInput[fNext];
    KsLexemeRef l(new KsLexLexeme(t.text, std::strlen(t.text), 1, static_cast<int32_t>(fNext)));
    l->Token = t.token;
    ++fNext;
    ++lexemesRead;
    return l;
  }

  KsYaccElementRef Reduce(int32_t production, int32_t rhsLength) override {
    reductions.emplace_back(production, rhsLength);
    if (stopAtReduction == static_cast<int>(reductions.size())) return {};
    KsYaccElementRef e = NewElement();
    std::string text = "(";
    for (int32_t i = 0; i < rhsLength; ++i) {
      const KsYaccStackElement* child = ElementFromProduction(i);
      text += child->Lexeme() ? std::string(child->Lexeme()->Text) : child->Text;
    }
    e->Text = text + ")";
    return e;
  }

  bool FilterLexeme(KsLexLexeme* lexeme) override {
    filtered.emplace_back(lexeme->Text);
    return stopFilterOn == lexeme->Text;
  }

  bool ConflictError(int32_t state, KsLexLexeme* lookahead, KsLexLexeme* conflictLookahead) override {
    ++conflictErrors;
    conflictErrorState = state;
    conflictErrorLookahead = lookahead ? lookahead->Text : "";
    conflictErrorConflictLookahead = conflictLookahead ? conflictLookahead->Text : "";
    if (stopOnConflictError) return true;
    return KsYacc::ConflictError(state, lookahead, conflictLookahead);
  }

  std::vector<std::pair<int32_t, int32_t>> reductions;
  std::vector<std::string> filtered;
  int stopAtReduction = 0;
  std::string stopFilterOn = "\x01";
  bool stopOnConflictError = false;
  int conflictErrors = 0;
  int32_t conflictErrorState = -1;
  std::string conflictErrorLookahead, conflictErrorConflictLookahead;
  int lexemesRead = 0;

 private:
  std::vector<Tok> fInput;
  std::size_t fNext = 0;
  bool fFeed = false;
};

using Reductions = std::vector<std::pair<int32_t, int32_t>>;
