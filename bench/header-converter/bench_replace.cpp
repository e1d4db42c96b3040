// Replace All in GUILumbrik's window: every `Integer` of a generated unit
// replaced by `LongInt` in the Pascal pane, as the Replace dialog does it,
// against the number of matches (about 150 bytes of unit per match: 80,000
// matches make a unit of about 12 MB). The time is to grow linearly with the
// matches. Runs on Qt's offscreen platform; pin it to one core (taskset).
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>

#include <memory>
#include <string>

#include "Main.h"
#include "SearchDialogs.h"

namespace {

QApplication& App() {
  static int argc = 1;
  static char name[] = "replace_bench";
  static char* argv[] = {name, nullptr};
  static QApplication* app = [] {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    return new QApplication(argc, argv);
  }();
  return *app;
}

// A unit with `matches` occurrences of Integer, in lines ending CR LF, a
// lone CR or LF: declarations that hold it and comments that do not.
std::string Unit(long matches) {
  std::string u = "unit Big;\r\n\r\ninterface\r\n\r\n";
  u.reserve(static_cast<std::size_t>(matches) * 160);
  static const char* ends[] = {"\r\n", "\r\n", "\n", "\r"};
  for (long i = 0; i < matches; ++i) {
    const std::string n = std::to_string(i);
    u += "{ the routine number " + n + " of the library, with its parameters and result }";
    u += ends[i % 4];
    u += "function big_routine_" + n + "(a: Integer; b: PChar; c: Pointer): Bool; stdcall;";
    u += ends[(i / 4) % 4];
  }
  u += "\r\nimplementation\r\n\r\nend.\r\n";
  return u;
}

void BM_ReplaceAllInAUnit(benchmark::State& state) {
  App();
  const long matches = state.range(0);
  const std::string unit = Unit(matches);
  TMainForm form;
  form.show();
  QApplication::processEvents();
  for (auto _ : state) {
    state.PauseTiming();
    form.MemoPas->Load(PaneTextOf(unit, "big.pas"), "big.pas");
    form.MemoPas->setFocus();
    form.SearchReplace1->trigger();
    form.ReplaceDialog->FindEdit->setText("Integer");
    form.ReplaceDialog->ReplaceEdit->setText("LongInt");
    QApplication::processEvents();
    state.ResumeTiming();

    form.ReplaceDialog->ReplaceAllButton->click();
    QApplication::processEvents();  // the pane paints the result

    state.PauseTiming();
    const std::string text = form.MemoPas->Utf8Text();
    if (text.find("Integer") != std::string::npos || text.size() != unit.size() - 2) {
      state.SkipWithError("Replace All left an Integer or changed other text");
      break;
    }
    form.ReplaceDialog->close();
    state.ResumeTiming();
  }
  state.counters["unit_MB"] = static_cast<double>(unit.size()) / (1 << 20);
  state.counters["matches"] = static_cast<double>(matches);
}
BENCHMARK(BM_ReplaceAllInAUnit)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Arg(2000)
    ->Arg(4000)
    ->Arg(8000)
    ->Arg(16000)
    ->Arg(80000);

}  // namespace
