#include "CReduce.h"

#include <charconv>
#include <cmath>
#include <string_view>
#include <utility>

#include "CReduceActions.h"

std::string PascalText;

std::optional<int> ProgressPercent(int32_t startLine, int lineCount) {
  if (lineCount <= 0) return std::nullopt;
  // The product is formed in 32 bits, the division in floating point.
  const int32_t scaled = static_cast<int32_t>(static_cast<uint32_t>(startLine) * 100u);
  return static_cast<int>(std::floor(static_cast<double>(scaled) / lineCount));
}

namespace {

// The digit value of a character: 0 to 9 for "0" to "9" and, when hex
// letters count, 10 to 15 for a to f in either case. No other character
// reaches the readers (the scanner delivers only digits); it counts as 0.
uint32_t DigitValue(char c, bool hexLetters) {
  if (c >= '0' && c <= '9') return static_cast<uint32_t>(c - '0');
  if (hexLetters && c >= 'a' && c <= 'f') return static_cast<uint32_t>(c - 'a' + 10);
  if (hexLetters && c >= 'A' && c <= 'F') return static_cast<uint32_t>(c - 'A' + 10);
  return 0;
}

// Suffix letters dropped, the prefix of `prefixLength` characters dropped,
// the rest read in `base`. The sum is formed in unsigned 32-bit arithmetic,
// which wraps modulo 2^32 without overflow, and read back as signed.
int32_t ReadNumber(std::string text, std::size_t prefixLength, uint32_t base) {
  while (!text.empty() && std::string_view("lLuU").find(text.back()) != std::string_view::npos) text.pop_back();
  uint32_t value = 0;
  for (std::size_t i = prefixLength; i < text.size(); ++i) value = value * base + DigitValue(text[i], base == 16);
  return static_cast<int32_t>(value);
}

// Production number to action, filled once by the families.
const ActionTable& Actions() {
  static const ActionTable table = [] {
    ActionTable t{};
    AddExpressionActions(t);
    AddDeclarationActions(t);
    AddStatementActions(t);
    AddDeclaratorActions(t);
    return t;
  }();
  return table;
}

}  // namespace

int32_t OctalToInt(std::string text) { return ReadNumber(std::move(text), 1, 8); }
int32_t HexToInt(std::string text) { return ReadNumber(std::move(text), 2, 16); }

CYaccClass::CYaccClass(KsLex* lexer, const KsYaccTable* table, ReduceProgress* progress)
    : KsYacc(lexer, table), progress_(progress) {}

std::string& CYaccClass::Text(int32_t k) { return ElementFromProduction(k)->Text; }

std::string CYaccClass::Lexeme(int32_t k) {
  const KsLexLexeme* l = ElementFromProduction(k)->Lexeme();
  return l ? std::string(l->Text, static_cast<std::size_t>(l->Length)) : std::string();
}

KsYaccElementRef CYaccClass::Reduce(int32_t production, int32_t /*length*/) {
  // Progress first, for every production.
  if (progress_) {
    if (Lex() && Lex()->Consumer()) {
      if (auto percent = ProgressPercent(Lex()->Consumer()->StartLine, progress_->CLineCount()))
        progress_->SetProgress(*percent);
    }
    progress_->ProcessMessages();
  }

  // The text is built before the element is made, so that an exception
  // while reading the children leaves no element behind.
  std::string text;
  const ReduceAction action = production >= 0 && production < ActionSlots ? Actions()[production] : nullptr;
  if (action) {
    Phrase phrase(*this);
    text = action(phrase);
  } else {  // a production without an action of its own
    char buffer[16] = "{";
    char* end = std::to_chars(buffer + 1, buffer + sizeof buffer - 1, production).ptr;
    *end++ = '}';
    text.assign(buffer, end);
  }
  KsYaccElementRef result = NewElement();
  result->Text = std::move(text);
  return result;
}
