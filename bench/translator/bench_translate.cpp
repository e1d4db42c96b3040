// Translate of a 10,000-line C text: the bare scan and parse against the
// whole road through the core and, with the windows built, through the real
// main window offscreen (progress bar and window messages at every
// reduction).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <string>

#include "CReduce.h"
#include "KsLexU.h"
#include "KsYaccU.h"
#include "translate.h"

#ifdef KESTROM_BENCH_GUI
#include <QApplication>
#include <QLabel>
#include <QTimer>
#include <Qsci/qsciscintilla.h>

#include "main.h"
#include "progress.h"
#include "types.h"
#endif

namespace {

// 10 lines a block, 1,000 blocks.
std::string CText10k() {
  std::string c;
  for (int i = 0; i < 1000; ++i) {
    const std::string n = std::to_string(i);
    c += "int a" + n + ";\r\n";
    c += "static char *p" + n + ";\r\n";
    c += "int f" + n + "(int x, char *y)\r\n";
    c += "{\r\n";
    c += "  int i;\r\n";
    c += "  for (i = 0; i < x; i++)\r\n";
    c += "    y[i] = 'a' + i * 2;\r\n";
    c += "  if (x > 2) return x * 2; else return 0;\r\n";
    c += "}\r\n";
    c += "struct s" + n + " { int a; float b; };\r\n";
  }
  return c;
}

const std::string& Source() {
  static const std::string text = CText10k();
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
  const std::string text = PrepareSource(Source(), false);
  for (auto _ : state) {
    KsLexStringConsumer consumer(text.c_str());
    KsLex lex(&consumer, &lexTable);
    BareParser parser(&lex, &yaccTable);
    benchmark::DoNotOptimize(parser.Parse());
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_BareScanAndParse)->Unit(benchmark::kMillisecond);

// The road with a view that only counts.
class CountingView : public TranslateView {
 public:
  std::string CText() override { return Source(); }
  int CLineCount() override { return 10000; }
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
  int last = 0;
  int64_t calls = 0;
  std::size_t size = 0;
  std::string status;
};

void BM_TranslateCore(benchmark::State& state) {
  CountingView view;
  for (auto _ : state) TranslateProc(view);
  if (view.status != StatusSuccess) state.SkipWithError(("status " + view.status).c_str());
  state.counters["reductions"] = static_cast<double>(view.calls) / state.iterations() - 1;
}
BENCHMARK(BM_TranslateCore)->Unit(benchmark::kMillisecond);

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
  form.Cmemo->setText(QString::fromStdString(Source()));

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
