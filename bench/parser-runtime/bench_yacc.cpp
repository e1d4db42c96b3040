// Parse throughput of the LALR driver with a Reduce that does nothing but
// hand back a fresh element: once over lexemes made directly (the driver
// alone), once over text through the scanner (the whole road). Both count
// heap allocations per token, which must stay near 0 once the element and
// lexeme pools are warm.
#include <benchmark/benchmark.h>

#include <memory>
#include <random>
#include <string>
#include <vector>

#include "KsResource.h"
#include "KsYaccU.h"
#include "LexTableWriter.h"
#include "YaccTableWriter.h"
#include "alloc_counter.h"

namespace {

// --- Expression grammar with precedence and parentheses ----------------------
// 0: S' -> E   1: E -> E + T   2: E -> T   3: T -> T * F   4: T -> F
// 5: F -> ( E )   6: F -> n
constexpr int32_t N = 1, Plus = 2, Star = 3, Open = 4, Close = 5;
constexpr int32_t E = YaccNonterminal(1), T = YaccNonterminal(2), F = YaccNonterminal(3);

// Rows are parser states, and the targets of shifts and gotos are row indexes. Precedence lies in
// rows 2 and 9, which hold a finished T: they reduce on plus, close and end (-1) but shift on
// star. In n + n * n, row 9 therefore shifts the star to row 7 before production 1 can reduce the
// sum.
std::vector<uint8_t> ParserTable() {
  auto s = [](int32_t sym, uint32_t to) { return YaccAction{sym, YaccActionKind::Shift, to, false}; };
  // Makes one reduce action by production p for each lookahead in syms.
  auto r = [](std::initializer_list<int32_t> syms, uint32_t p) {
    std::vector<YaccAction> a;
    for (int32_t sym : syms) a.push_back({sym, YaccActionKind::Reduce, p, false});
    return a;
  };
  YaccTableDescription t;
  // Each pair is the right-hand side's length and the left-hand side. The position is the
  // production number that r takes, so reordering this list means renumbering the rows.
  t.productions = {{1, 0}, {3, E}, {1, E}, {3, T}, {1, T}, {3, F}, {1, F}};
  t.rows.resize(12);
  t.rows[0] = {{s(N, 5), s(Open, 4)}, {{E, 1}, {T, 2}, {F, 3}}, {}, false, 0};
  t.rows[1].actions = {s(Plus, 6), {-1, YaccActionKind::Accept, 0, false}};
  t.rows[2].actions = r({Plus, Close, -1}, 2);
  t.rows[2].actions.push_back(s(Star, 7));
  t.rows[3].actions = r({Plus, Star, Close, -1}, 4);
  t.rows[4] = {{s(N, 5), s(Open, 4)}, {{E, 8}, {T, 2}, {F, 3}}, {}, false, 0};
  t.rows[5].actions = r({Plus, Star, Close, -1}, 6);
  t.rows[6] = {{s(N, 5), s(Open, 4)}, {{T, 9}, {F, 3}}, {}, false, 0};
  t.rows[7] = {{s(N, 5), s(Open, 4)}, {{F, 10}}, {}, false, 0};
  // Row 8 follows an open parenthesis and an E. It has no action on -1, so input that ends inside
  // parentheses is not accepted.
  t.rows[8].actions = {s(Plus, 6), s(Close, 11)};
  t.rows[9].actions = r({Plus, Close, -1}, 1);
  t.rows[9].actions.push_back(s(Star, 7));
  t.rows[10].actions = r({Plus, Star, Close, -1}, 3);
  t.rows[11].actions = r({Plus, Star, Close, -1}, 5);
  return YaccTableWriter::Write(t);
}

// Row 0 is left by one character. Blanks lead to row 1, which loops on itself and is ignored, so a
// run of them gives no token. The other rows accept a single character under the same token
// numbers that ParserTable uses.
std::vector<uint8_t> ScannerTable() {
  const int32_t acceptIgnore = KsLexFlag::Accept | KsLexFlag::Ignore;
  return LexTableWriter::WriteTable({{{
      {0,
       0,
       0,
       {{-1, -1, 1},
        {'\n', '\n', 1},
        {' ', ' ', 1},
        {'(', '(', 2},
        {')', ')', 3},
        {'*', '*', 4},
        {'+', '+', 5},
        {'n', 'n', 6}}},
      {0, 0, acceptIgnore, {{'\n', '\n', 1}, {' ', ' ', 1}}},
      {Open, 0, KsLexFlag::Accept, {}},
      {Close, 0, KsLexFlag::Accept, {}},
      {Star, 0, KsLexFlag::Accept, {}},
      {Plus, 0, KsLexFlag::Accept, {}},
      {N, 0, KsLexFlag::Accept, {}},
  }}});
}

// A random well-formed expression of about `tokens` tokens, with
// parentheses nested up to 8 deep, one line every 16 tokens.
struct Input {
  std::vector<int32_t> tokens;
  std::string text;
};

// The fixed seed gives the same expression on every run, which keeps results comparable. The
// result may exceed the requested count, because the size is tested only once per operand and open
// parentheses are closed afterwards.
Input Generate(std::size_t tokens) {
  std::mt19937 rng(12345);
  Input in;
  int depth = 0;
  auto put = [&](int32_t token, char c) {
    in.tokens.push_back(token);
    in.text += c;
    // Every token is one character and one separator, so the text is exactly two bytes per token.
    in.text += (in.tokens.size() % 16 == 0) ? '\n' : ' ';
  };
  for (;;) {
    // An operand: n, or an opened parenthesis followed by an operand.
    while (depth < 8 && rng() % 4 == 0) {
      put(Open, '(');
      ++depth;
    }
    put(N, 'n');
    // Closing is possible only after an operand, so an empty pair of parentheses never arises.
    while (depth > 0 && rng() % 3 == 0) {
      put(Close, ')');
      --depth;
    }
    // Tested between an operand and the next operator, so the expression cannot end in an
    // operator.
    if (in.tokens.size() >= tokens) break;
    if (rng() % 2)
      put(Plus, '+');
    else
      put(Star, '*');
  }
  while (depth-- > 0) put(Close, ')');
  return in;
}

const Input& LongInput() {
  static const Input in = Generate(1 << 20);
  return in;
}

class NullReduceParser : public KsYacc {
 public:
  using KsYacc::KsYacc;
  // Must return a new element for each reduction; both arguments are ignored because no tree is
  // built.
  KsYaccElementRef Reduce(int32_t, int32_t) override {
    ++reductions;
    return NewElement();
  }
  std::size_t reductions = 0;
};

// The driver alone: lexemes made directly from the token list.
class TokenParser : public NullReduceParser {
 public:
  // The scanner may be null because NextLexeme is overridden. The token list is borrowed and must
  // outlive the parser.
  TokenParser(const KsYaccTable* table, const std::vector<int32_t>* tokens)
      : NullReduceParser(nullptr, table), fTokens(tokens) {}
  KsLexemeRef NextLexeme() override {
    // An empty reference marks the end of input. fNext stays put, so further calls give the same
    // answer.
    if (fNext == fTokens->size()) return {};
    KsLexemeRef l(new KsLexLexeme("n", 1, 1, static_cast<int32_t>(fNext)));
    // The index advances only here, after the lexeme above has taken its value. The text is "n"
    // for every token, as the table is driven by Token alone.
    l->Token = (*fTokens)[fNext++];
    return l;
  }

 private:
  const std::vector<int32_t>* fTokens;
  std::size_t fNext = 0;
};

// Tokens and reductions are those of one parse, while allocations are summed over all iterations.
// Hence the first two are multiplied by runs and the last is divided: 30 allocations in 3 runs
// over 1,000 tokens give 0.01. Zero bytes means there was no text, and no byte rate is set.
void Report(benchmark::State& state, std::size_t tokens, std::size_t reductions, std::size_t allocations,
            std::size_t bytes) {
  const double runs = static_cast<double>(state.iterations());
  state.counters["tokens/s"] = benchmark::Counter(tokens * runs, benchmark::Counter::kIsRate);
  state.counters["reductions/s"] = benchmark::Counter(reductions * runs, benchmark::Counter::kIsRate);
  state.counters["allocs/token"] = static_cast<double>(allocations) / (tokens * runs);
  if (bytes) state.SetBytesProcessed(static_cast<int64_t>(bytes * runs));
}

void BM_ParseTokens(benchmark::State& state) {
  const std::vector<uint8_t> bytes = ParserTable();
  KsResourceStream stream(bytes.data(), bytes.size());
  const KsYaccTable table("bench.llr", stream);
  const Input& in = LongInput();
  std::size_t reductions = 0, allocations = 0;
  for (auto _ : state) {
    // Read before the parser is built, so its own setup counts as well.
    const std::size_t before = AllocationCount();
    TokenParser p(&table, &in.tokens);
    if (p.Parse()) state.SkipWithError("parse stopped");
    // Assigned, not added: each iteration parses the same input with a new parser whose count
    // starts at 0.
    reductions = p.reductions;
    allocations += AllocationCount() - before;
  }
  Report(state, in.tokens.size(), reductions, allocations, 0);
}
BENCHMARK(BM_ParseTokens)->Unit(benchmark::kMillisecond);

void BM_ScanAndParse(benchmark::State& state) {
  const std::vector<uint8_t> yaccBytes = ParserTable(), lexBytes = ScannerTable();
  KsResourceStream yaccStream(yaccBytes.data(), yaccBytes.size()), lexStream(lexBytes.data(), lexBytes.size());
  const KsYaccTable table("bench.llr", yaccStream);
  const KsLexTable lexTable("bench.dfa", lexStream);
  const Input& in = LongInput();
  std::size_t reductions = 0, allocations = 0;
  for (auto _ : state) {
    const std::size_t before = AllocationCount();
    // The consumer, scanner and parser are rebuilt for each pass to start again at the beginning
    // of the text; the tables are loaded once, outside the timing.
    KsLexStringConsumer consumer(in.text.c_str());
    KsLex lex(&consumer, &lexTable);
    NullReduceParser p(&lex, &table);
    if (p.Parse()) state.SkipWithError("parse stopped");
    reductions = p.reductions;
    allocations += AllocationCount() - before;
  }
  Report(state, in.tokens.size(), reductions, allocations, in.text.size());
}
BENCHMARK(BM_ScanAndParse)->Unit(benchmark::kMillisecond);

}  // namespace
