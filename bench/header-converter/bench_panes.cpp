// The Open command of GUILumbrik's window on a 1,000,000-line header whose
// unit exists already (the overwrite question answered No, so the engine
// stops at once): the time to load the header and its unit into the two
// panes, and the window's peak memory while it does, against the two files'
// size together. Runs on Qt's offscreen platform.
#include <benchmark/benchmark.h>

#include <QApplication>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "Main.h"
#include "peak_memory.h"

namespace fs = std::filesystem;

namespace {

QApplication& App() {
  static int argc = 1;
  static char name[] = "panes_bench";
  static char* argv[] = {name, nullptr};
  static QApplication* app = [] {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    return new QApplication(argc, argv);
  }();
  return *app;
}

// A header of `lines` lines: constants, comments and prototypes.
std::string BigHeader(int lines) {
  std::string h;
  h.reserve(static_cast<std::size_t>(lines) * 40);
  for (int i = 0; i < lines; ++i) {
    const std::string n = std::to_string(i);
    switch (i % 4) {
      case 0: h += "#define BIG_VALUE_" + n + " " + n + "\r\n"; break;
      case 1: h += "/* the routine number " + n + " */\r\n"; break;
      case 2: h += "int WINAPI big_routine_" + n + "(int a, char *b);\r\n"; break;
      default: h += "\r\n"; break;
    }
  }
  return h;
}

// The header and its unit, made once (the conversion is not measured here).
struct Files {
  std::string folder, header, unit;
  std::uintmax_t bytes = 0;
  Files() {
    folder = (fs::temp_directory_path() / ("lumbrik-panes-" + std::to_string(::getpid()))).string();
    fs::create_directories(folder);
    header = folder + "/big.h";
    std::ofstream(header, std::ios::binary) << BigHeader(1000000);
    lumbrik::LumbEngine engine;
    engine.ConvertHeader(header, false);
    unit = lumbrik::UnitFileFor(header);
    bytes = fs::file_size(header) + fs::file_size(unit);
  }
  ~Files() {
    std::error_code ec;
    fs::remove_all(folder, ec);
  }
};

void BM_OpenLoadsAMillionLineHeaderAndItsUnit(benchmark::State& state) {
  App();
  static Files files;
  long peakKb = 0;
  for (auto _ : state) {
    state.PauseTiming();
    auto form = std::make_unique<TMainForm>(QString::fromStdString(files.folder + "/GUILumbrik.ini"));
    form->ChooseHeaders = [](const QString&) { return QStringList{QString::fromStdString(files.header)}; };
    form->AskOverwrite = [](const QString&, const QString&, const QString&) { return lumbrik::OverwriteAnswer::No; };
    QString error;
    form->ShowError = [&error](const QString& m) { error = m; };
    form->show();
    QApplication::processEvents();
    const long before = StatusKb("VmRSS:");
    ResetPeak();
    state.ResumeTiming();

    form->actOpen->trigger();
    QApplication::processEvents();  // the panes paint their first screen

    state.PauseTiming();
    peakKb = std::max(peakKb, StatusKb("VmHWM:") - before);
    if (!error.isEmpty() || form->MemoPas->lines() < 1000000) {
      state.SkipWithError(error.isEmpty() ? "the panes were not loaded" : error.toStdString().c_str());
      break;
    }
    form->close();
    form.reset();
    state.ResumeTiming();
  }
  const double mb = static_cast<double>(files.bytes) / (1 << 20);
  state.counters["files_MB"] = mb;
  state.counters["peak_MB"] = static_cast<double>(peakKb) / 1024;
  state.counters["peak_per_file_byte"] = static_cast<double>(peakKb) * 1024 / static_cast<double>(files.bytes);
}
BENCHMARK(BM_OpenLoadsAMillionLineHeaderAndItsUnit)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
