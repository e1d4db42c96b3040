// Scan-and-parse throughput over the generated C tables: about 20 MB of
// generated C text (declarations, function definitions, statements and
// expressions, comments) through KsLex and KsYacc with a Reduce that does
// nothing but hand back a fresh element.
// Counters: MB/s as bytes_per_second; peak_over_text is the most memory the
// consumer, scanner and parser hold at once, as a multiple of the text's
// size; process_peak_over_text is the whole process's peak (the text itself,
// the tables and the benchmark's own memory included) over the text's size.
#include "KsLexU.h"
#include "peak_memory.h"
#include "KsYaccU.h"
#include "c_tables.h"
#include "c_text_generator.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <string>

namespace {

const std::string& Text()
{
    static const std::string text = GenerateCText(20u << 20, 1);
    return text;
}

class SilentParser : public KsYacc {
public:
    using KsYacc::KsYacc;
    KsYaccElementRef Reduce(int32_t, int32_t) override { return NewElement(); }
};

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

}  // namespace
