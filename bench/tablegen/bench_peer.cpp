// Side by side with a peer: the same generated C text (about 20 MB) scanned,
// and scanned and parsed, by this runtime over the embedded tables and by a
// generated C scanner and parser for the same token set and grammar (the
// peer, generated from its own sources at build time and built into this
// program; peer_driver.c drives it as its own driver does).
//
// Both sides run in this one process, on the same bytes in memory, under the
// same load, and both run warm: one round before the timed ones touches
// everything each side uses. One benchmark iteration is one round of four
// runs: project scan, peer scan, project scan+parse, peer scan+parse, with
// the sides' order swapped every other round so that neither always comes
// first. A run is timed here, from the call to its return, alike for both;
// the project's includes its consumer's copy of the text, as a caller's
// would.
//
// Counters: medians over the rounds in milliseconds; `scan_ratio` and
// `parse_ratio`, the medians of the rounds' ratios project / peer (a busy
// spell of the host slows both runs of a round alike); `_best`, the ratios
// of the fastest rounds (the host's load only ever adds time, so these show
// the two sides' own speeds); `peak_MB` and `peer_peak_MB`, the most memory
// each side's scan+parse adds to the process at once, measured after the
// rounds, once each, on a thread of its own (the runtime's pool is kept per
// thread, so a new thread starts it empty) with the heap's free memory given
// back first. Pin the program to one core:
//
//     taskset -c 5 build/bench/tablegen/peer_bench
#include "KsLexU.h"
#include "KsYaccU.h"
#include "c_tables.h"
#include "c_bench_text.h"
#include "peak_memory.h"
#include "peer_driver.h"

#include <benchmark/benchmark.h>

#include <malloc.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point since) { return std::chrono::duration<double>(Clock::now() - since).count(); }

// One side's run: its time and its token count (-1 when the text did not
// scan or parse cleanly).
struct Run {
    double seconds = 0;
    long tokens = -1;
};

template <typename F>
Run Timed(F run)
{
    Run result;
    const auto start = Clock::now();
    result.tokens = run();
    result.seconds = Seconds(start);
    return result;
}

// The most memory one run adds to the process at once, in kilobytes.
template <typename F>
long AddedPeakKb(F run)
{
    malloc_trim(0);
    ResetPeak();
    const long before = StatusKb("VmRSS:");
    std::thread(run).join();
    return std::max(0L, StatusKb("VmHWM:") - before);
}

// The project's scan alone: every lexeme made and released.
long ProjectScan(const std::string& text)
{
    KsLexStringConsumer consumer(text.c_str());
    KsLex lex(&consumer, &LexTable());
    long count = 0;
    while (KsLexemeRef lexeme = lex.NextLexeme())
        ++count;
    return count;
}

// The project's scan and parse; 0 when the text parsed cleanly.
long ProjectParse(const std::string& text)
{
    KsLexStringConsumer consumer(text.c_str());
    KsLex lex(&consumer, &LexTable());
    SilentParser parser(&lex, &YaccTable());
    return parser.Parse() ? -1 : 0;
}

double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    const std::size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

double Best(const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); }

std::vector<double> Ratios(const std::vector<double>& project, const std::vector<double>& peer)
{
    std::vector<double> r(project.size());
    for (std::size_t i = 0; i < r.size(); ++i)
        r[i] = project[i] / peer[i];
    return r;
}

void BM_SideBySideWithPeer(benchmark::State& state)
{
    const std::string& text = Text();
    // The peer scans its buffer in place and needs two zero bytes after the
    // text.
    std::vector<char> peerBuffer(text.size() + 2, '\0');
    std::memcpy(peerBuffer.data(), text.data(), text.size());
    const long size = static_cast<long>(text.size());
    LexTable();
    YaccTable();

    // One round's four runs; false when a side failed or the two sides read
    // different tokens.
    struct Round {
        Run projectScan, peerScan, projectParse, peerParse;
    };
    auto round = [&](bool peerFirst, Round& r) {
        const auto projectScan = [&] { return ProjectScan(text); };
        const auto peerScan = [&] { return peer_bench_scan(peerBuffer.data(), size); };
        const auto projectParse = [&] { return ProjectParse(text); };
        const auto peerParse = [&] { return peer_bench_parse(peerBuffer.data(), size); };
        if (peerFirst) {
            r.peerScan = Timed(peerScan);
            r.projectScan = Timed(projectScan);
            r.peerParse = Timed(peerParse);
            r.projectParse = Timed(projectParse);
        } else {
            r.projectScan = Timed(projectScan);
            r.peerScan = Timed(peerScan);
            r.projectParse = Timed(projectParse);
            r.peerParse = Timed(peerParse);
        }
        return r.projectScan.tokens > 0 && r.projectScan.tokens == r.peerScan.tokens &&
               r.peerParse.tokens == r.peerScan.tokens && r.projectParse.tokens == 0;
    };

    Round r;
    if (!round(false, r)) {  // the warm-up round
        state.SkipWithError(r.projectScan.tokens != r.peerScan.tokens
                                ? "the two sides read different tokens"
                                : "a side did not scan or parse the text cleanly");
        return;
    }
    std::vector<double> projectScan, peerScan, projectParse, peerParse;
    bool peerFirst = true;
    for (auto _ : state) {
        if (!round(peerFirst, r)) {
            state.SkipWithError("a side did not scan or parse the text cleanly");
            return;
        }
        peerFirst = !peerFirst;
        projectScan.push_back(r.projectScan.seconds);
        peerScan.push_back(r.peerScan.seconds);
        projectParse.push_back(r.projectParse.seconds);
        peerParse.push_back(r.peerParse.seconds);
    }
    if (std::memcmp(peerBuffer.data(), text.data(), text.size()) != 0) {
        state.SkipWithError("the peer left its buffer changed");
        return;
    }
    const long projectPeakKb = AddedPeakKb([&] { ProjectParse(text); });
    const long peerPeakKb = AddedPeakKb([&] { peer_bench_parse(peerBuffer.data(), size); });
    const double ms = 1000;
    state.counters["scan_ms"] = Median(projectScan) * ms;
    state.counters["peer_scan_ms"] = Median(peerScan) * ms;
    state.counters["scan_ratio"] = Median(Ratios(projectScan, peerScan));
    state.counters["scan_ratio_best"] = Best(projectScan) / Best(peerScan);
    state.counters["parse_ms"] = Median(projectParse) * ms;
    state.counters["peer_parse_ms"] = Median(peerParse) * ms;
    state.counters["parse_ratio"] = Median(Ratios(projectParse, peerParse));
    state.counters["parse_ratio_best"] = Best(projectParse) / Best(peerParse);
    state.counters["peak_MB"] = projectPeakKb / 1024.0;
    state.counters["peer_peak_MB"] = peerPeakKb / 1024.0;
    state.counters["text_MB"] = static_cast<double>(text.size()) / 1e6;
    state.counters["tokens"] = static_cast<double>(r.peerScan.tokens);
}
BENCHMARK(BM_SideBySideWithPeer)->Unit(benchmark::kSecond)->Iterations(9);

}  // namespace
