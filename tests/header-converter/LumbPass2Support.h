// Helpers of the pass 2, import section and post-pass tests: each runs one
// step of a conversion on text the test gives, instead of on what the
// previous steps would make of a header.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "LumbPars.h"
#include "LumbTestSupport.h"

namespace lumbrik::test {

// Lines of NAME.~PA written before pass 2: the opening text and uses clause.
constexpr std::size_t OpeningTextLines = 20;

// The lines of text from line `from` (counted from 0) on, each ended by CR LF.
inline std::string LinesFrom(const std::string& text, std::size_t from) {
  const std::vector<std::string> lines = SplitCrLf(text);
  if (lines.size() < from) return "<only " + std::to_string(lines.size()) + " lines>";
  return CrLf({lines.begin() + static_cast<std::ptrdiff_t>(from), lines.end()});
}

// Starts a conversion of an empty header T.h in dir, up to the point where
// pass 1 has ended.
inline void StartEmptyConversion(LumbEngine& e, const ScratchDir& dir, bool explicitStyle) {
  WriteBytes(dir / "T.h", "");
  e.Clock = FixedClock;
  e.StartConversion(dir / "T.h", explicitStyle);
  ASSERT_TRUE(e.OpenConversionFiles());
  e.WriteUnitHeader();
  e.PreprocessLine();
}

struct Pass2Output {
  std::string marker;  // the three lines pass 2 writes first
  std::string decls;   // what follows them
  std::string names;   // NAME.~$$
};

// Runs pass 2 with engine e over the working file text temp (bytes of
// NAME.$$$ as pass 1 would leave them).
inline Pass2Output RunPass2(LumbEngine& e, const std::string& temp, bool explicitStyle) {
  ScratchDir dir;
  Pass2Output out;
  StartEmptyConversion(e, dir, explicitStyle);
  e.TempFile.Write(temp);
  e.DeclarationPass();
  e.NamesFile.Close();
  e.Output.Close();
  const std::string unitText = LinesFrom(ReadBytes(dir / "T.~PA"), OpeningTextLines);
  const std::vector<std::string> lines = SplitCrLf(unitText);
  out.marker = CrLf({lines.begin(), lines.begin() + std::min<std::size_t>(3, lines.size())});
  out.decls = LinesFrom(unitText, 3);
  out.names = ReadBytes(dir / "T.~$$");
  e.AbandonConversion();
  return out;
}

inline Pass2Output RunPass2(const std::string& temp, bool explicitStyle) {
  LumbEngine e;
  return RunPass2(e, temp, explicitStyle);
}

}  // namespace lumbrik::test
