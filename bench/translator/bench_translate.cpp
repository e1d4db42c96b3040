// Translate of generated C texts of 10,000 and 100,000 lines: the bare scan
// and parse against the whole road through the core (user types set, so the
// substitution runs too) and, with the windows built, the 10,000-line text
// through the real main window offscreen (progress bar and window messages
// at every reduction). The whole road's time must grow linearly with the
// text; peak_MB is the most memory one Translate takes beyond what the
// process held before it. Nested blocks at two depths show the one cost
// that grows faster than the text.
#include <benchmark/benchmark.h>

#include <malloc.h>

#include <algorithm>
#include <chrono>
#include <string>

#include "CReduce.h"
#include "KsLexU.h"
#include "KsYaccU.h"
#include "peak_memory.h"
#include "translate.h"

#ifdef KESTROM_BENCH_GUI
#include <QApplication>
#include <QLabel>
#include <QTableWidget>
#include <QTimer>
#include <Qsci/qsciscintilla.h>

#include "main.h"
#include "progress.h"
#include "types.h"
#endif

namespace {

// 10 lines a block; the user type MyType stands in two of them.
std::string CText(int lines) {
  std::string c;
  for (int i = 0; i < lines / 10; ++i) {
    const std::string n = std::to_string(i);
    c += "MyType a" + n + ";\r\n";
    c += "static char *p" + n + ";\r\n";
    c += "int f" + n + "(MyType x, char *y)\r\n";
    c += "{\r\n";
    c += "  int i;\r\n";
    c += "  for (i = 0; i < x; i++)\r\n";
    c += "    y[i] = 'a' + i * 2;\r\n";
    c += "  if (x > 2) return x * 2; else switch (x) { case 1: y[0] = 0x1F; break; default: ; }\r\n";
    c += "}\r\n";
    c += "struct s" + n + " { int a; float b; };\r\n";
  }
  return c;
}

const std::string& Source(int lines) {
  static std::string text;
  static int made = 0;
  if (made != lines) {
    text = CText(lines);
    made = lines;
  }
  return text;
}

// A parser whose reductions do nothing but make their element.
class BareParser : public KsYacc {
 public:
  using KsYacc::KsYacc;
  KsYaccElementRef Reduce(int32_t, int32_t) override { return NewElement(); }
};

void BM_BareScanAndParse(benchmark::State& state) {
  const KsLexTable lexTable("c.dfa");
  const KsYaccTable yaccTable("c.llr");
  std::string substituted = Source(static_cast<int>(state.range(0)));
  SubstituteUserTypes(substituted, {{"MyType", "TMyType"}});
  const std::string text = PrepareSource(substituted, false);
  for (auto _ : state) {
    KsLexStringConsumer consumer(text.c_str());
    KsLex lex(&consumer, &lexTable);
    BareParser parser(&lex, &yaccTable);
    benchmark::DoNotOptimize(parser.Parse());
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_BareScanAndParse)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

// The user type substitution alone over 1,000,000 lines with two user types
// in every line: 2,000,000 replacements.
void BM_SubstituteUserTypes(benchmark::State& state) {
  std::string c;
  for (int i = 0; i < 1000000; ++i) c += "  MyType a; YourType *b; int x" + std::to_string(i) + ";\r\n";
  const std::vector<UserTypeRow> grid = {{"MyType", "TMyType"}, {"YourType", "TYourType"}};
  for (auto _ : state) {
    std::string text = c;
    SubstituteUserTypes(text, grid);
    benchmark::DoNotOptimize(text.data());
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(c.size()));
}
BENCHMARK(BM_SubstituteUserTypes)->Unit(benchmark::kMillisecond);

// The road with a view that only counts.
class CountingView : public TranslateView {
 public:
  explicit CountingView(int lines) : lines(lines) {}
  std::string CText() override { return Source(lines); }
  int CLineCount() override { return lines; }
  void SetProgress(int p) override { last = p; }
  void ProcessMessages() override { ++calls; }
  std::vector<UserTypeRow> UserTypeRows() override { return {{"MyType", "TMyType"}}; }
  bool PieceOfCode() override { return false; }
  void ResetCLineColours() override {}
  void SetStatus(const std::string& s) override { status = s; }
  void ShowProgress() override {}
  void CloseProgress() override {}
  void SetPascalText(const std::string& t) override { size = t.size(); }
  void MarkError(int, int) override {}
  int lines;
  int last = 0;
  int64_t calls = 0;
  std::size_t size = 0;
  std::string status;
};

void BM_TranslateCore(benchmark::State& state) {
  const int lines = static_cast<int>(state.range(0));
  CountingView view(lines);
  Source(lines);
  PascalText.clear();
  PascalText.shrink_to_fit();
  double peakMb = 0;
  for (auto _ : state) {
    state.PauseTiming();
    PascalText.clear();
    PascalText.shrink_to_fit();
    malloc_trim(0);  // freed heap back to the system, so the peak counts what this run touches
    ResetPeak();
    const long before = StatusKb("VmRSS:");
    state.ResumeTiming();
    TranslateProc(view);
    state.PauseTiming();
    const long peak = StatusKb("VmHWM:");
    if (before > 0 && peak > 0) peakMb = std::max(peakMb, (peak - before) / 1024.0);
    state.ResumeTiming();
  }
  if (view.status != StatusSuccess) state.SkipWithError(("status " + view.status).c_str());
  state.counters["reductions"] = static_cast<double>(view.calls) / state.iterations() - 1;
  state.counters["pascal_MB"] = static_cast<double>(view.size) / (1024 * 1024);
  state.counters["peak_MB"] = peakMb;
  state.counters["process_peak_MB"] = StatusKb("VmHWM:") / 1024.0;
}
BENCHMARK(BM_TranslateCore)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

// Blocks nested inside one another, a statement in each, at two depths. A
// block's text is a prefix around its inner block's text, copied whole at
// every level, so this is the one road whose time grows with the square of
// the depth (four times as deep takes about sixteen times as long); real
// programs nest a few levels.
class NestedView : public CountingView {
 public:
  explicit NestedView(int depth) : CountingView(1) {
    text = "void f()\r\n{\r\n";
    for (int i = 0; i < depth; ++i) text += "{ i = 1;\r\n";
    for (int i = 0; i < depth; ++i) text += "}\r\n";
    text += "}\r\n";
  }
  std::string CText() override { return text; }
  std::string text;
};

void BM_TranslateNestedBlocks(benchmark::State& state) {
  const int depth = static_cast<int>(state.range(0));
  NestedView view(depth);
  for (auto _ : state) TranslateProc(view);
  if (view.status != StatusSuccess) state.SkipWithError(("status " + view.status).c_str());
  state.counters["pascal_MB"] = static_cast<double>(view.size) / (1024 * 1024);
}
BENCHMARK(BM_TranslateNestedBlocks)->Arg(5000)->Arg(20000)->Unit(benchmark::kMillisecond);

#ifdef KESTROM_BENCH_GUI
// The real window. A zero-interval timer fires whenever the event loop runs;
// the counter "max_gap_ms" is the longest stretch without it during a parse.
void BM_TranslateWindow(benchmark::State& state) {
  static int argc = 1;
  static char name[] = "bench";
  static char* argv[] = {name, nullptr};
  if (!QApplication::instance()) new QApplication(argc, argv);
  TMainForm form;
  Tprogressfrm progress(&form);
  progressfrm = &progress;
  Ttypesform types(&form);
  typesform = &types;
  form.show();
  form.Cmemo->setText(QString::fromStdString(Source(10000)));
  types.typesgrid->setRowCount(1);
  types.typesgrid->setItem(0, 0, new QTableWidgetItem("MyType"));
  types.typesgrid->setItem(0, 1, new QTableWidgetItem("TMyType"));

  using Clock = std::chrono::steady_clock;
  Clock::time_point last{};
  double maxGap = 0;
  QTimer probe;
  probe.setInterval(0);
  QObject::connect(&probe, &QTimer::timeout, [&] {
    const auto now = Clock::now();
    if (form.Translating() && last != Clock::time_point{})
      maxGap = std::max(maxGap, std::chrono::duration<double, std::milli>(now - last).count());
    last = now;
  });
  probe.start();
  for (auto _ : state) {
    last = {};
    form.TranslateProc();
  }
  probe.stop();
  if (form.Status->text() != StatusSuccess)
    state.SkipWithError(("status " + form.Status->text().toStdString()).c_str());
  state.counters["max_gap_ms"] = maxGap;
  progressfrm = nullptr;
  typesform = nullptr;
}
BENCHMARK(BM_TranslateWindow)->Unit(benchmark::kMillisecond);
#endif

}  // namespace
