// Side by side with a peer: the same generated C text (about 20 MB) scanned,
// and scanned and parsed, by this runtime over the embedded tables and by a
// generated C scanner and parser for the same token set and grammar (the
// peer program, built outside this project; its path comes from KS_PEER,
// /tmp/peer-build/peer when unset).
//
// One benchmark iteration is one round that alternates the four runs:
// project scan, peer scan, project scan+parse, peer scan+parse. The peer is
// a child process that reads the text from a file and times its own scan or
// parse of the buffer, after reading it; the project is timed here over the
// same bytes in memory. The counters are medians over the rounds, in
// milliseconds, and the ratios project / peer of those medians (and, as
// `_best`, of the fastest rounds); peak
// memory is each side's whole-process peak resident size during its
// scan+parse, in MB (the peer's through GNU time, /usr/bin/time, once after
// the rounds; 0 without it). Pin the program to one core (the child
// inherits it):
//
//     taskset -c 5 build/bench/tablegen/peer_bench
#include "KsLexU.h"
#include "KsYaccU.h"
#include "c_tables.h"
#include "c_bench_text.h"
#include "peak_memory.h"

#include <benchmark/benchmark.h>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

extern char** environ;

namespace {

double Seconds(std::chrono::steady_clock::time_point since)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

// The project's scan alone: every lexeme made and released.
double ProjectScan(const std::string& text)
{
    const auto start = std::chrono::steady_clock::now();
    KsLexStringConsumer consumer(text.c_str());
    KsLex lex(&consumer, &LexTable());
    std::size_t count = 0;
    while (KsLexemeRef lexeme = lex.NextLexeme())
        ++count;
    benchmark::DoNotOptimize(count);
    return Seconds(start);
}

// The project's scan and parse; false when the text did not parse cleanly.
bool ProjectParse(const std::string& text, double& seconds)
{
    const auto start = std::chrono::steady_clock::now();
    KsLexStringConsumer consumer(text.c_str());
    KsLex lex(&consumer, &LexTable());
    SilentParser parser(&lex, &YaccTable());
    const bool result = parser.Parse();
    seconds = Seconds(start);
    return !result;
}

struct PeerRun {
    double seconds = 0;
    long peakKb = 0;
    std::string output;
};

// Runs the peer on the file in one mode, without a shell; none when it
// cannot be started or does not end cleanly. With `timeTool`, the peer runs
// under GNU time, which reports the peer's own peak resident size (the
// peak a parent sees for a child it starts directly includes the parent's).
std::optional<PeerRun> RunPeer(const std::string& peer, const char* mode, const std::string& file,
                               const char* timeTool = nullptr)
{
    int out[2];
    if (pipe(out) != 0)
        return std::nullopt;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDERR_FILENO);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    std::vector<char*> argv = {const_cast<char*>(peer.c_str()), const_cast<char*>(mode),
                               const_cast<char*>(file.c_str()), nullptr};
    if (timeTool)
        argv.insert(argv.begin(), {const_cast<char*>(timeTool), const_cast<char*>("-f"),
                                   const_cast<char*>(" peak_kb=%M")});
    pid_t pid;
    const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(out[1]);
    if (spawned != 0) {
        close(out[0]);
        return std::nullopt;
    }
    PeerRun run;
    char buffer[512];
    for (ssize_t n; (n = read(out[0], buffer, sizeof buffer)) > 0;)
        run.output.append(buffer, static_cast<std::size_t>(n));
    close(out[0]);
    int status = 0;
    if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return std::nullopt;
    const std::size_t at = run.output.find("seconds=");
    if (at == std::string::npos)
        return std::nullopt;
    run.seconds = std::strtod(run.output.c_str() + at + 8, nullptr);
    if (const std::size_t peak = run.output.find("peak_kb="); peak != std::string::npos)
        run.peakKb = std::strtol(run.output.c_str() + peak + 8, nullptr, 10);
    return run;
}

double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    const std::size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

void BM_SideBySideWithPeer(benchmark::State& state)
{
    const char* peerPath = std::getenv("KS_PEER");
    const std::string peer = peerPath ? peerPath : "/tmp/peer-build/peer";
    if (access(peer.c_str(), X_OK) != 0) {
        state.SkipWithError(("no peer program at " + peer + " (build it with the peer's build.sh, or set KS_PEER)").c_str());
        return;
    }
    const std::string& text = Text();
    const std::string file = (std::filesystem::temp_directory_path() / ("ks-peer-text-" + std::to_string(getpid()) + ".c")).string();
    std::ofstream(file, std::ios::binary) << text;
    LexTable();
    YaccTable();

    std::vector<double> projectScan, peerScan, projectParse, peerParse;
    long projectPeakKb = 0, peerPeakKb = 0;
    for (auto _ : state) {
        projectScan.push_back(ProjectScan(text));
        const auto scan = RunPeer(peer, "scan", file);
        ResetPeak();
        double parseSeconds = 0;
        const bool parsed = ProjectParse(text, parseSeconds);
        projectPeakKb = std::max(projectPeakKb, StatusKb("VmHWM:"));
        const auto parse = RunPeer(peer, "parse", file);
        if (!parsed || !scan || !parse) {
            state.SkipWithError(!parsed ? "the project did not parse the text cleanly"
                                        : "the peer failed on the text");
            break;
        }
        projectParse.push_back(parseSeconds);
        peerScan.push_back(scan->seconds);
        peerParse.push_back(parse->seconds);
    }
    constexpr const char* timeTool = "/usr/bin/time";
    if (access(timeTool, X_OK) == 0)
        if (const auto measured = RunPeer(peer, "parse", file, timeTool))
            peerPeakKb = measured->peakKb;
    std::filesystem::remove(file);
    if (projectParse.empty())
        return;
    const double ms = 1000;
    state.counters["scan_ms"] = Median(projectScan) * ms;
    state.counters["peer_scan_ms"] = Median(peerScan) * ms;
    state.counters["scan_ratio"] = Median(projectScan) / Median(peerScan);
    state.counters["parse_ms"] = Median(projectParse) * ms;
    state.counters["peer_parse_ms"] = Median(peerParse) * ms;
    state.counters["parse_ratio"] = Median(projectParse) / Median(peerParse);
    // The best rounds' ratios: the host's load only ever adds time, so these
    // show the two sides' own speeds when the medians are caught in a busy
    // spell.
    const auto best = [](const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); };
    state.counters["scan_ratio_best"] = best(projectScan) / best(peerScan);
    state.counters["parse_ratio_best"] = best(projectParse) / best(peerParse);
    state.counters["peak_MB"] = projectPeakKb / 1024.0;
    state.counters["peer_peak_MB"] = peerPeakKb / 1024.0;
    state.counters["text_MB"] = static_cast<double>(text.size()) / 1e6;
}
BENCHMARK(BM_SideBySideWithPeer)->Unit(benchmark::kSecond)->Iterations(7);

}  // namespace
