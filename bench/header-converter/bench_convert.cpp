// Conversion time of ConvertHeader for a large generated header (about
// 600 KB: constants, comments, prototypes over several lines, enumerations
// and records), in both import styles; and for a header full of anonymous
// types, each of which makes the post-pass read ahead for its name (the
// time should grow with the number of types, not with its square).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "LumbPars.h"

using namespace lumbrik;

namespace {

// Every name in a block carries the block's index, so no two blocks declare the same name and the
// text grows about in step with blocks.
std::string LargeHeader(int blocks) {
  std::string h = "/* A large generated header\n   for the conversion benchmark */\n#ifndef _BIG_H\n#define _BIG_H\n\n";
  for (int i = 0; i < blocks; ++i) {
    const std::string n = std::to_string(i);
    h += "// block " + n + "\n";
    // The decimal digits of 1000 + i are pasted after 0x, so block 0 yields 0x1000L, which is 4096
    // and not 1000. Decimal digits are all valid hex digits, so any index gives a well-formed
    // constant.
    h += "#define BIG_VALUE_" + n + " 0x" + std::to_string(1000 + i) + "L /* value " + n + " */\n";
    h += "#define BIG_NAME_" + n + " \"name " + n + "\"\n";
    h += "typedef struct tagREC" + n + " {\n    int count;\n    char name[MAX_NAME+1];\n    LPSTR FAR *list;\n} REC" +
         n + ", *PREC" + n + ";\n";
    h += "typedef enum tagKIND" + n + " { KIND_A" + n + ", KIND_B" + n + " = 2, KIND_C" + n + " } KIND" + n + ";\n";
    h += "int WINAPI Open" + n + "(const char *name, int mode);\n";
    h += "long FAR PASCAL Read" + n +
         "(HWND hWnd,    /* the window */\n      LPRECT lpRect, /* its frame */\n      long count);\n";
    h += "void Close" + n + "(void);\n\n";
  }
  h += "#endif\n";
  return h;
}

// The struct has no tag, so its only name stands after the closing brace. The prototype that
// follows uses that name at once.
std::string AnonymousHeader(int count) {
  std::string h;
  for (int i = 0; i < count; ++i) {
    const std::string n = std::to_string(i);
    h += "typedef struct {\n    int a;\n    long b;\n} ANON" + n + ";\n";
    h += "int Use" + n + "(ANON" + n + " *p);\n";
  }
  return h;
}

class Folder {
 public:
  Folder() {
    std::string tmpl = (std::filesystem::temp_directory_path() / "lumbrik-bench-XXXXXX").string();
    // mkdtemp overwrites the six X's in place, so path_ can be built only after it has succeeded.
    if (!mkdtemp(tmpl.data())) std::abort();
    path_ = tmpl + "/";
  }
  ~Folder() { std::filesystem::remove_all(path_); }
  const std::string& Path() const { return path_; }

 private:
  std::string path_;
};

void RunConversions(benchmark::State& state, const std::string& header, bool explicitStyle) {
  Folder dir;
  const std::string name = dir.Path() + "big.h";
  // The temporary stream is closed at the end of this statement, so the whole header is on disk
  // before the first conversion reads it.
  std::ofstream(name, std::ios::binary) << header;
  LumbEngine e;
  e.Clock = [] { return ClockReading{"12/17/2026", "20:04:16"}; };
  // Each iteration converts the same file again, so a question about existing output must be
  // answered without a user.
  e.AskOverwrite = [](std::string_view, std::string_view) { return OverwriteAnswer::Yes; };
  for (auto _ : state) {
    if (e.ConvertHeader(name, explicitStyle) != ResultConverted) state.SkipWithError("conversion failed");
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(header.size()));
  state.counters["header_KB"] = static_cast<double>(header.size()) / 1024.0;
}

void BM_ConvertLargeHeader(benchmark::State& state) {
  // Static, so the text is built once and shared by both styles and by repeated calls from the
  // benchmark library.
  static const std::string header = LargeHeader(1200);
  RunConversions(state, header, state.range(0) != 0);
}
BENCHMARK(BM_ConvertLargeHeader)->Arg(0)->Arg(1)->ArgName("explicit")->Unit(benchmark::kMillisecond);

void BM_ConvertAnonymousTypes(benchmark::State& state) {
  const std::string header = AnonymousHeader(static_cast<int>(state.range(0)));
  RunConversions(state, header, true);
}
// With tenfold steps, linear growth shows as about ten times the time per step, and quadratic
// growth as about a hundred.
BENCHMARK(BM_ConvertAnonymousTypes)->Arg(100)->Arg(1000)->Arg(10000)->ArgName("types")->Unit(benchmark::kMillisecond);

}  // namespace
