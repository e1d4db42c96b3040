/*
 * Follows every way through an expression at once by passing a set of start positions down the
 * tree and getting back the set of positions reached, so no branch is tried and undone.
 * LongestMatch asks this for the rules of one list from position 0, keeps the greatest length and
 * settles ties with Prefers. RunDfa answers in the same Match form by walking the automaton, so
 * the two results can be compared directly.
 */
#include "reference_matcher.h"

#include <algorithm>
#include <set>

namespace tablegen::lex::testing {

namespace {

std::set<int> Ends(const Regex& r, const std::string& text, const std::set<int>& starts) {
  std::set<int> out;
  switch (r.kind) {
    case Regex::Empty: return starts;
    case Regex::StartOfInput: return out;  // never matches inside a text
    case Regex::Chars:
      for (int s : starts) {
        if (s >= static_cast<int>(text.size())) continue;
        int c = static_cast<unsigned char>(text[s]);
        for (const Range& range : r.chars)
          if (range.low <= c && c <= range.high) out.insert(s + 1);
      }
      return out;
    case Regex::Concat: {
      std::set<int> cur = starts;
      for (const RegexPtr& p : r.parts) cur = Ends(*p, text, cur);
      return cur;
    }
    case Regex::Alt:
      for (const RegexPtr& p : r.parts)
        for (int e : Ends(*p, text, starts)) out.insert(e);
      return out;
    case Regex::Optional:
      out = Ends(*r.parts[0], text, starts);
      out.insert(starts.begin(), starts.end());
      return out;
    case Regex::Star:
    case Regex::Plus: {
      std::set<int> frontier = Ends(*r.parts[0], text, starts);
      out = frontier;
      // Only ends not seen before are tried again, so a body that matches the empty text cannot
      // loop for ever. For a* on "aa" from 0 the frontier goes {1}, {2}, then empty.
      while (!frontier.empty()) {
        std::set<int> next;
        for (int e : Ends(*r.parts[0], text, frontier))
          if (out.insert(e).second) next.insert(e);
        frontier = std::move(next);
      }
      if (r.kind == Regex::Star) out.insert(starts.begin(), starts.end());
      return out;
    }
  }
  return out;
}

}  // namespace

std::vector<int> MatchEnds(const Regex& regex, const std::string& text, int start) {
  std::set<int> e = Ends(regex, text, {start});
  return {e.begin(), e.end()};
}

std::optional<Match> LongestMatch(const TokenSet& set, int list, const std::string& text) {
  int best = -1;
  std::vector<int> candidates;
  for (int r : set.lists[list].rules) {
    if (set.rules[r].regex->kind == Regex::StartOfInput) continue;
    std::vector<int> ends = MatchEnds(*set.rules[r].regex, text, 0);
    if (ends.empty()) continue;
    int longest = ends.back();
    if (longest > best) {
      best = longest;
      candidates.clear();
    }
    if (longest == best) candidates.push_back(r);
  }
  if (candidates.empty()) return std::nullopt;
  // The winner must be preferred to every other candidate; a lone candidate wins at once.
  for (int r : candidates)
    if (std::all_of(candidates.begin(), candidates.end(), [&](int s) { return s == r || set.Prefers(r, s); }))
      return Match{best, r};
  return Match{best, -1};  // unsettled tie: the generator must have refused this set
}

std::optional<Match> RunDfa(const Dfa& dfa, const std::string& text) {
  std::optional<Match> found;
  int state = 0;
  if (dfa.states[0].record.flags & kFlagAccept) found = Match{0, dfa.states[0].rule};
  for (size_t i = 0; i < text.size(); ++i) {
    state = dfa.Next(state, static_cast<unsigned char>(text[i]));
    // A negative state means no transition: the walk stops, but the last accepting prefix stands.
    if (state < 0) break;
    if (dfa.states[state].record.flags & kFlagAccept) found = Match{static_cast<int>(i + 1), dfa.states[state].rule};
  }
  return found;
}

}  // namespace tablegen::lex::testing
