// Scanner throughput over the generated C table: about 20 MB of C text, every
// lexeme delivered with its position, white space and comments skipped.
// Counters: MB/s as bytes_per_second; peak_over_text is the most memory the
// consumer and the scan hold at once, as a multiple of the text's size.
#include "KsLexU.h"
#include "peak_memory.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>

namespace {

const KsLexTable& Table()
{
    static const KsLexTable table("c.dfa");
    return table;
}

// C text of the kinds the workbench translates: declarations, expressions,
// constants of every sort, strings with escapes, both comment forms.
std::string MakeCText(size_t size)
{
    static const char* const kTemplate =
        "/* Module %u: computes the running totals of the %u-th table and\n"
        " * reports them through the callback; see notes above. */\n"
        "static unsigned long total_%u(int count, char *name, struct item_%u *items)\n"
        "{\n"
        "    int i = 0x%X, j = 0%o, k = %uUL;\n"
        "    double ratio = %u.5e-3, half = .25, whole = %u.f;\n"
        "    char c = 'a', nl = '\\n', oct = '\\012', hex = '\\x4F';\n"
        "    // walk the items and add up what fits\n"
        "    for (i = 0; i < count && items[i].size != 0; i++) {\n"
        "        if (items[i].size >= %u || (k & 0xFF) == 0) k += items[i].size * (j - 'x');\n"
        "        else j <<= 2, ratio *= 1.0001;\n"
        "    }\n"
        "    printf(\"item %%d of %%s: \\\"%%lu\\\"\\n\", i, name, k);\n"
        "    return (unsigned long) k + UserDefined%u->offset[%u] - sizeof(struct item_%u);\n"
        "}\n\n";
    std::string text;
    text.reserve(size + 2048);
    char buf[2048];
    for (unsigned n = 1; text.size() < size; ++n) {
        int len = std::snprintf(buf, sizeof buf, kTemplate, n, n % 97, n, n % 13, n * 7u, n % 8u, n * 31u, n % 100,
                                n % 17, n * 3u, n % 5, n % 9, n % 13);
        text.append(buf, static_cast<size_t>(len));
    }
    return text;
}

const std::string& Text()
{
    static const std::string text = MakeCText(20u << 20);
    return text;
}

void BM_ScanCText(benchmark::State& state)
{
    const std::string& text = Text();
    Table();
    int64_t lexemes = 0;
    int64_t positions = 0;
    // The text and the table are resident now; what the scans add on top of
    // this is their peak. Memory freed by one scan may stay with the process
    // and serve the next (also across the benchmark's repeated runs), so the
    // peak is taken once over all scans from the first run on.
    static const long before = [] {
        ResetPeak();
        return StatusKb("VmRSS:");
    }();
    for (auto _ : state) {
        KsLexStringConsumer consumer(text.c_str());
        KsLex lex(&consumer, &Table());
        while (KsLexemeRef l = lex.NextLexeme()) {
            ++lexemes;
            positions += l->Line + l->Offset;
        }
    }
    long peak = StatusKb("VmHWM:");
    benchmark::DoNotOptimize(positions);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
    state.counters["text_MB"] = static_cast<double>(text.size()) / (1 << 20);
    state.counters["lexemes"] = static_cast<double>(lexemes) / static_cast<double>(state.iterations());
    if (before > 0 && peak > 0)
        state.counters["peak_over_text"] = (peak - before) * 1024.0 / static_cast<double>(text.size());
}
BENCHMARK(BM_ScanCText)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace
