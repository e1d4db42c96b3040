// Scan-and-parse throughput over the generated C tables: about 20 MB of
// generated C text (declarations, function definitions, statements and
// expressions, comments) through KsLex and KsYacc with a Reduce that does
// nothing but hand back a fresh element.
// Counters: MB/s as bytes_per_second; peak_over_text is the most memory the
// consumer, scanner and parser hold at once, as a multiple of the text's
// size; process_peak_over_text is the whole process's peak (the text itself,
// the tables and the benchmark's own memory included) over the text's size.
//
// The same text also goes through the parts of that road one at a time, so
// that a figure for the whole can be set against what its parts cost:
// - the scanner alone (every lexeme made and released);
// - the parser alone, over lexemes scanned beforehand;
// - the bare LALR automaton over the token numbers scanned beforehand: the
//   table lookups, a stack of state numbers and nothing else, no elements,
//   no lexemes and no hooks, once through the runtime's own index and once
//   through a compact layout built here. No parser over these tables takes
//   fewer steps, so these are the floor under the parser's share.
#include "KsLexU.h"
#include "peak_memory.h"
#include "KsYaccU.h"
#include "c_tables.h"
#include "c_bench_text.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace {

void BM_ScanAndParseCText(benchmark::State& state)
{
    const std::string& text = Text();
    LexTable();
    YaccTable();
    double peakOverText = 0;
    long processPeak = 0;
    for (auto _ : state) {
        ResetPeak();
        long before = StatusKb("VmRSS:");
        bool result;
        {
            KsLexStringConsumer consumer(text.c_str());
            KsLex lex(&consumer, &LexTable());
            SilentParser parser(&lex, &YaccTable());
            result = parser.Parse();
        }
        long peak = StatusKb("VmHWM:");
        if (result) {
            state.SkipWithError("the generated text did not parse cleanly");
            break;
        }
        if (before > 0 && peak > 0) {
            peakOverText = std::max(peakOverText, (peak - before) * 1024.0 / static_cast<double>(text.size()));
            processPeak = std::max(processPeak, peak);
        }
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
    state.counters["text_MB"] = static_cast<double>(text.size()) / (1 << 20);
    state.counters["peak_over_text"] = peakOverText;
    state.counters["process_peak_over_text"] = processPeak * 1024.0 / static_cast<double>(text.size());
}
BENCHMARK(BM_ScanAndParseCText)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// The benchmarks of the parts come after the whole road, so that the
// lexemes they keep do not count in its memory peak.

// The text's lexemes, scanned beforehand for the benchmarks of the parts.
std::vector<KsLexemeRef> ScanAll()
{
    std::vector<KsLexemeRef> all;
    KsLexStringConsumer consumer(Text().c_str());
    KsLex lex(&consumer, &LexTable());
    while (KsLexemeRef lexeme = lex.NextLexeme())
        all.push_back(std::move(lexeme));
    return all;
}

// Hands the parser the lexemes scanned beforehand.
class ScannedParser final : public KsYacc {
public:
    ScannedParser(const KsYaccTable* table, const std::vector<KsLexemeRef>& lexemes)
        : KsYacc(nullptr, table), fLexemes(lexemes)
    {
    }
    KsYaccElementRef Reduce(int32_t, int32_t) override { return NewElement(); }
    KsLexemeRef NextLexeme() override
    {
        if (fNext == fLexemes.size())
            return {};
        return fLexemes[fNext++];
    }

private:
    const std::vector<KsLexemeRef>& fLexemes;
    std::size_t fNext = 0;
};

void SetTextCounters(benchmark::State& state)
{
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(Text().size()));
    state.counters["text_MB"] = static_cast<double>(Text().size()) / (1 << 20);
}

void BM_ScanCText(benchmark::State& state)
{
    const std::string& text = Text();
    LexTable();
    std::size_t count = 0;
    for (auto _ : state) {
        KsLexStringConsumer consumer(text.c_str());
        KsLex lex(&consumer, &LexTable());
        count = 0;
        while (KsLexemeRef lexeme = lex.NextLexeme())
            ++count;
    }
    SetTextCounters(state);
    state.counters["lexemes"] = static_cast<double>(count);
}
BENCHMARK(BM_ScanCText)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_ParseScannedCText(benchmark::State& state)
{
    const std::vector<KsLexemeRef> lexemes = ScanAll();
    YaccTable();
    for (auto _ : state) {
        ScannedParser parser(&YaccTable(), lexemes);
        if (parser.Parse()) {
            state.SkipWithError("the generated text did not parse cleanly");
            break;
        }
    }
    SetTextCounters(state);
}
BENCHMARK(BM_ParseScannedCText)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// The text's token numbers, the end of input (-1) last.
std::vector<int32_t> ScanTokens()
{
    std::vector<int32_t> tokens;
    for (const KsLexemeRef& lexeme : ScanAll())
        tokens.push_back(lexeme->Token);
    tokens.push_back(-1);
    return tokens;
}

void BM_AutomatonCText(benchmark::State& state)
{
    const std::vector<int32_t> tokens = ScanTokens();
    const KsYaccTable& table = YaccTable();
    std::vector<int32_t> stack;
    int64_t reductions = 0;
    for (auto _ : state) {
        stack.assign(1, 0);
        std::size_t next = 0;
        reductions = 0;
        for (;;) {
            const uint32_t word = table.ActionWord(stack.back(), tokens[next]);
            const int32_t operand = static_cast<int32_t>(word & KsYaccBit::Operand);
            if (word & KsYaccBit::Shift) {
                stack.push_back(operand);
                ++next;
            } else if (word & KsYaccBit::Reduce) {
                const KsYaccProduction& p = table.Production(operand);
                stack.resize(stack.size() - static_cast<std::size_t>(p.RhsLength));
                const int32_t target = table.GotoTarget(stack.back(), p.Lhs);
                if (target < 0)
                    break;
                stack.push_back(target);
                ++reductions;
            } else {
                break;
            }
        }
        if (!(table.ActionWord(stack.back(), tokens[next]) & KsYaccBit::Accept) || next + 1 != tokens.size()) {
            state.SkipWithError("the automaton did not accept the generated text");
            break;
        }
        benchmark::DoNotOptimize(stack.data());
    }
    SetTextCounters(state);
    state.counters["tokens"] = static_cast<double>(tokens.size() - 1);
    state.counters["reductions"] = static_cast<double>(reductions);
}
BENCHMARK(BM_AutomatonCText)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// The same automaton over the most compact lookup layout we know for these
// tables, the kind that generated table-driven parsers use: a state whose
// entries all carry one action keeps it alone, the other rows share one
// array at per-state offsets, a bit per state and token says which tokens
// have an action, and the gotos share one array of (state, target) slots at
// per-symbol offsets. A reduction's word carries its length and its
// left-hand side's goto offset, so a step reads no production table.
class CombAutomaton {
public:
    explicit CombAutomaton(const KsYaccTable& table)
    {
        // The left-hand sides that some state has a goto on (the start
        // production's never is: its reduction is the accept).
        const int32_t states = table.StateCount();
        int32_t lhsMin = INT32_MAX, lhsMax = INT32_MIN;
        for (uint32_t p = 0; p < table.ProductionCount(); ++p) {
            const int32_t lhs = table.Production(static_cast<int32_t>(p)).Lhs;
            for (int32_t s = 0; s < states; ++s)
                if (table.GotoTarget(s, lhs) >= 0) {
                    lhsMin = std::min(lhsMin, lhs);
                    lhsMax = std::max(lhsMax, lhs);
                    break;
                }
        }
        fWords = (kTokenSpan + 63) / 64;
        fValid.assign(static_cast<std::size_t>(states) * fWords, 0);
        fSingle.assign(static_cast<std::size_t>(states), 0);
        fBase.assign(static_cast<std::size_t>(states), 0);
        // Gotos first: the reductions' words carry the goto offsets.
        std::vector<bool> taken;
        for (int32_t lhs = lhsMin; lhs <= lhsMax; ++lhs) {
            std::vector<uint32_t> from;
            for (int32_t s = 0; s < states; ++s)
                if (table.GotoTarget(s, lhs) >= 0)
                    from.push_back(static_cast<uint32_t>(s));
            const uint32_t base = Place(taken, from);
            fGotoBase.push_back(base);
            if (fGoto.size() < taken.size() + static_cast<std::size_t>(states))
                fGoto.resize(taken.size() + static_cast<std::size_t>(states), 0xFFFFFFFFu);
            for (uint32_t s : from)
                fGoto[base + s] = (s << 16) | static_cast<uint32_t>(table.GotoTarget(static_cast<int32_t>(s), lhs));
        }
        taken.clear();
        for (int32_t s = 0; s < states; ++s) {
            std::vector<uint32_t> used;
            uint32_t first = 0;
            bool one = true;
            for (int32_t t = kTokenMin; t < kTokenMin + static_cast<int32_t>(kTokenSpan); ++t) {
                const uint32_t word = table.ActionWord(s, t);
                if (!word)
                    continue;
                const uint32_t i = static_cast<uint32_t>(t - kTokenMin);
                fValid[static_cast<std::size_t>(s) * fWords + i / 64] |= uint64_t{1} << (i % 64);
                const uint32_t packed = Pack(table, word, lhsMin);
                if (!first)
                    first = packed;
                one = one && packed == first;
                used.push_back(i);
            }
            if (one) {
                fSingle[static_cast<std::size_t>(s)] = first;
                continue;
            }
            fBase[static_cast<std::size_t>(s)] = Place(taken, used);
            fComb.resize(taken.size(), 0);
            for (uint32_t i : used)
                fComb[fBase[static_cast<std::size_t>(s)] + i] =
                    Pack(table, table.ActionWord(s, static_cast<int32_t>(i) + kTokenMin), lhsMin);
        }
    }

    // Runs over the tokens; gives the reductions made, or -1 when the text is
    // not accepted.
    int64_t Run(const std::vector<int32_t>& tokens, std::vector<uint16_t>& stack) const
    {
        stack.assign(1, 0);
        uint32_t state = 0;
        std::size_t next = 0;
        int64_t reductions = 0;
        for (;;) {
            const uint32_t i = static_cast<uint32_t>(tokens[next] - kTokenMin);
            if (i >= kTokenSpan || !((fValid[state * fWords + i / 64] >> (i % 64)) & 1))
                return -1;
            uint32_t word = fSingle[state];
            if (!word)
                word = fComb[fBase[state] + i];
            if (word & kShift) {
                state = word & 0xFFFF;
                stack.push_back(static_cast<uint16_t>(state));
                ++next;
            } else if (word & kReduce) {
                stack.resize(stack.size() - ((word >> 24) & 0x1F));
                const uint32_t below = stack.back();
                const uint32_t slot = fGoto[fGotoBase[(word >> 16) & 0xFF] + below];
                if ((slot >> 16) != below)
                    return -1;
                state = slot & 0xFFFF;
                stack.push_back(static_cast<uint16_t>(state));
                ++reductions;
            } else {
                return next + 1 == tokens.size() ? reductions : -1;
            }
        }
    }

private:
    static constexpr int32_t kTokenMin = -1;
    static constexpr uint32_t kTokenSpan = 256;
    static constexpr uint32_t kShift = 0x40000000u, kReduce = 0x80000000u, kStop = 0x20000000u;

    static uint32_t Pack(const KsYaccTable& table, uint32_t word, int32_t lhsMin)
    {
        const uint32_t operand = word & KsYaccBit::Operand;
        if (word & KsYaccBit::Shift)
            return kShift | operand;
        if (word & KsYaccBit::Reduce) {
            const KsYaccProduction& p = table.Production(static_cast<int32_t>(operand));
            const uint32_t lhs = static_cast<uint32_t>(p.Lhs - lhsMin);
            if (p.RhsLength < 0 || p.RhsLength > 0x1F || lhs > 0xFF)
                return kStop;
            return kReduce | (static_cast<uint32_t>(p.RhsLength) << 24) | (lhs << 16) | operand;
        }
        return kStop;  // the accept; also conflicts and anything else this run does not take
    }

    // First fit: the lowest offset at which none of the positions is taken.
    static uint32_t Place(std::vector<bool>& taken, const std::vector<uint32_t>& positions)
    {
        for (uint32_t base = 0;; ++base) {
            bool fits = true;
            for (uint32_t p : positions)
                if (base + p < taken.size() && taken[base + p]) {
                    fits = false;
                    break;
                }
            if (!fits)
                continue;
            for (uint32_t p : positions) {
                if (base + p >= taken.size())
                    taken.resize(base + p + 1, false);
                taken[base + p] = true;
            }
            return base;
        }
    }

    uint32_t fWords = 0;
    std::vector<uint64_t> fValid;
    std::vector<uint32_t> fSingle, fBase, fComb, fGotoBase, fGoto;
};

void BM_CompactAutomatonCText(benchmark::State& state)
{
    const std::vector<int32_t> tokens = ScanTokens();
    const CombAutomaton automaton(YaccTable());
    std::vector<uint16_t> stack;
    int64_t reductions = 0;
    for (auto _ : state) {
        reductions = automaton.Run(tokens, stack);
        if (reductions < 0) {
            state.SkipWithError("the compact automaton did not accept the generated text");
            break;
        }
    }
    SetTextCounters(state);
    state.counters["reductions"] = static_cast<double>(reductions);
}
BENCHMARK(BM_CompactAutomatonCText)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace
