// A plain longest-match matcher that works on the rules' expression trees
// directly, with no automaton: the yardstick the generated tables are held
// against.
#pragma once

#include "lex.h"

#include <optional>
#include <string>

namespace tablegen::lex::testing {

struct Match {
  int length;
  int rule;
  bool operator==(const Match&) const = default;
};

// Every end position that `regex` can reach starting at `start` in `text`.
std::vector<int> MatchEnds(const Regex& regex, const std::string& text, int start);

// The longest prefix of `text` that a rule of `list` matches, the tie settled
// by the set's tie-breaks (the start-of-input rules are left out); none when
// no rule matches even the empty text.
std::optional<Match> LongestMatch(const TokenSet& set, int list, const std::string& text);

// The same question put to a generated automaton.
std::optional<Match> RunDfa(const Dfa& dfa, const std::string& text);

}  // namespace tablegen::lex::testing
