// The reduce actions of the C grammar: at every reduction the parser calls
// CYaccClass::Reduce, which renders the reduced phrase as Pascal text in a
// new stack element built from the texts of the phrase's parts.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "KsLexU.h"
#include "KsYaccU.h"

// The whole Pascal translation: set by the translation-unit reductions to
// the text reduced so far; Translate empties it before each parse, so after
// an error it holds what that parse completed (nothing before the first
// complete external declaration).
extern std::string PascalText;

// What the progress step at the start of every reduction talks to: the C
// pane's line count, the Progress bar and the window messages.
class ReduceProgress {
 public:
  virtual ~ReduceProgress() = default;
  // Lines of the C pane; a final line break ends the last line.
  virtual int CLineCount() = 0;
  virtual void SetProgress(int percent) = 0;
  // Runs pending window messages and returns.
  virtual void ProcessMessages() = 0;
};

// The bar's percentage for the line the next lexeme starts on: the integer
// part of line * 100 / lineCount, unclamped; none for a pane without lines.
std::optional<int> ProgressPercent(int32_t startLine, int lineCount);

// The number readers of the constant actions: trailing l, L, u, U letters
// dropped, then the prefix ("0" or "0x"), the rest read in base 8 or 16 with
// the sum wrapping modulo 2^32, as a signed 32-bit value. An empty rest is 0.
int32_t OctalToInt(std::string text);
int32_t HexToInt(std::string text);

class CYaccClass : public KsYacc {
 public:
  // `progress` may be none (no progress step).
  CYaccClass(KsLex* lexer, const KsYaccTable* table, ReduceProgress* progress);

  KsYaccElementRef Reduce(int32_t production, int32_t length) override;

 private:
  friend class Phrase;
  // The text of child k, and the source text of terminal child k.
  std::string& Text(int32_t k);
  std::string Lexeme(int32_t k);

  ReduceProgress* progress_;
};
