// Random bytes through the whole scan-and-parse road: the corpus in
// fuzz-corpus/ mutated by byte edits, splices and C tokens, each result
// scanned by KsLex and parsed by KsYacc over the embedded tables.
//
// Every input must end in a clean accept or a KsException of the scanner
// (code 9) or of the parser (code 18), and leave no lexeme or element alive.
//
// The tables themselves are mutated too, word by word: a damaged table must
// be refused by its loader, or scan and parse every text to an end (an
// accept or a KsException), never crash, leak or hang.
//
// A bounded number of inputs runs under ctest; KS_FUZZ_SECONDS=N runs each
// loop for N seconds instead, KS_FUZZ_SEED=N picks another random sequence.
#include "KsExcept.h"
#include "KsLexU.h"
#include "KsResource.h"
#include "KsYaccU.h"
#include "c_tables.h"
#include "table_helpers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstring>
#include <memory>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

class RecordingParser : public KsYacc {
 public:
  using KsYacc::KsYacc;
  KsYaccElementRef Reduce(int32_t production, int32_t) override {
    last = production;
    ++reductions;
    return NewElement();
  }
  int last = -1;
  long reductions = 0;
};

struct Outcome {
  bool accepted = false;
  int code = -1;        // KsException code, -1 when none
  std::string problem;  // empty when the outcome is allowed
};

Outcome ScanAndParse(const std::string& text) {
  Outcome out;
  const size_t lexemesBefore = KsLexLexeme::LiveCount();
  const size_t elementsBefore = KsYaccStackElement::LiveCount();
  {
    KsLexStringConsumer consumer(text.c_str());
    KsLex lex(&consumer, &LexTable());
    RecordingParser parser(&lex, &YaccTable());
    try {
      bool stopped = parser.Parse();
      out.accepted = true;
      if (stopped)
        out.problem = "Parse returned true without a hook";
      else if (parser.last != 241 && parser.last != 242)
        out.problem = "accepted after production " + std::to_string(parser.last);
    } catch (const KsException& e) {
      out.code = e.Code;
      if (e.Code != 9 && e.Code != 18)
        out.problem = "KsException code " + std::to_string(e.Code) + ": " + e.Message();
      else if (e.Code == 18 && !parser.Lookahead())
        out.problem = "syntax error without a lookahead";
    } catch (const std::exception& e) {
      out.problem = std::string("unexpected exception: ") + e.what();
    }
  }
  if (KsLexLexeme::LiveCount() != lexemesBefore) out.problem += " lexemes left alive";
  if (KsYaccStackElement::LiveCount() != elementsBefore) out.problem += " elements left alive";
  return out;
}

std::map<std::string, std::string> Corpus() {
  std::map<std::string, std::string> files;
  for (const auto& entry : std::filesystem::directory_iterator(KS_FUZZ_CORPUS)) {
    std::ifstream in(entry.path(), std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    files[entry.path().filename().string()] = s.str();
  }
  return files;
}

class Mutator {
 public:
  explicit Mutator(uint64_t seed) : state_(seed | 1) {}

  std::string Mutate(std::string text, const std::vector<std::string>& corpus) {
    for (int edits = 1 + Below(4); edits > 0; --edits) {
      size_t at = text.empty() ? 0 : Below(int(text.size()));
      switch (Below(8)) {
        case 0:  // flip a byte
          if (!text.empty()) text[at] = char(Next());
          break;
        case 1:  // insert a random byte
          text.insert(at, 1, char(Next()));
          break;
        case 2:  // delete a run
          if (!text.empty()) text.erase(at, 1 + Below(16));
          break;
        case 3: {  // duplicate a run
          std::string run = text.substr(at, 1 + Below(32));
          text.insert(Below(int(text.size()) + 1), run);
          break;
        }
        case 4: {  // splice in a piece of another file
          const std::string& other = corpus[Below(int(corpus.size()))];
          if (!other.empty()) {
            size_t from = Below(int(other.size()));
            text.insert(at, other.substr(from, 1 + Below(64)));
          }
          break;
        }
        case 5:  // cut the text short
          text.resize(at);
          break;
        default: {  // insert a C token
          static const std::array<const char*, 24> tokens = {
              "if", "else", "(",      ")", "{", "}",   ";", ",", "\"",           "'",   "/*",    "*/", "//",
              "\n", "int",  "struct", "*", "=", "...", "[", "]", "UserDefined7", "L\"", "sizeof"};
          text.insert(at, tokens[Below(int(tokens.size()))]);
          break;
        }
      }
    }
    return text;
  }

  uint64_t Next() {
    state_ ^= state_ << 13;
    state_ ^= state_ >> 7;
    state_ ^= state_ << 17;
    return state_;
  }
  int Below(int n) { return n <= 0 ? 0 : int(Next() % uint64_t(n)); }

 private:
  uint64_t state_;
};

std::string Printable(const std::string& text) {
  std::ostringstream s;
  for (unsigned char c : text) {
    if (c == '\\' || c == '"')
      s << '\\' << c;
    else if (c >= 32 && c < 127)
      s << c;
    else
      s << "\\x" << std::hex << int(c) << std::dec;
  }
  return s.str();
}

// Seeds and bounds shared by the loops: KS_FUZZ_SEED and KS_FUZZ_SECONDS.
struct FuzzPlan {
  uint64_t seed = 20261217;
  double seconds = 0;

  FuzzPlan() {
    if (const char* t = std::getenv("KS_FUZZ_SEED")) seed = std::strtoull(t, nullptr, 10);
    if (const char* t = std::getenv("KS_FUZZ_SECONDS")) seconds = std::atof(t);
  }
  // Whether run number `runs` (from 0) is still to be made.
  bool More(long runs, long bounded, std::chrono::steady_clock::time_point start) const {
    if (seconds > 0) return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() < seconds;
    return runs < bounded;
  }
};

std::vector<uint8_t> EmbeddedBytes(const char* name) {
  std::unique_ptr<KsResourceStream> stream = KsResourceStream::Open(name);
  if (!stream) return {};
  return std::vector<uint8_t>(stream->Data(), stream->Data() + stream->Size());
}

// A few edits of whole 32-bit words, which is what the tables are made of:
// a bit flipped (often in the low half, where states, productions and
// characters are), a small number or -1 written, or another word copied
// over (a row offset copied makes two states share a row).
std::vector<uint8_t> MutateTable(std::vector<uint8_t> bytes, Mutator& m) {
  const int words = int(bytes.size() / 4);
  for (int edits = 1 + m.Below(3); edits > 0; --edits) {
    const size_t at = size_t(m.Below(words)) * 4;
    uint32_t w;
    std::memcpy(&w, &bytes[at], 4);
    switch (m.Below(5)) {
      case 0: w ^= 1u << m.Below(32); break;
      case 1: w ^= 1u << m.Below(16); break;
      case 2: w = uint32_t(m.Below(600)); break;
      case 3: w = m.Below(2) ? 0xFFFFFFFFu : uint32_t(m.Below(256)) | (w & 0xFFFFFF00u); break;
      default: std::memcpy(&w, &bytes[size_t(m.Below(words)) * 4], 4); break;
    }
    std::memcpy(&bytes[at], &w, 4);
  }
  return bytes;
}

// Whether the parser's dense action and goto indexes answer every state
// and symbol as a scan of the rows does (the symbols of all entries, their
// neighbours and some that no row has); "" when they do, else the first
// disagreement.
std::string IndexDisagreement(const KsYaccTable& table) {
  std::vector<int32_t> symbols = {-7, -2, -1, 0, 1 << 30};
  for (int32_t s = 0; s < table.StateCount(); ++s)
    for (int32_t k = 0; k < table.Row(s)->ActionCount; ++k) symbols.push_back(table.Row(s)->Actions()[k].Symbol);
  std::sort(symbols.begin(), symbols.end());
  symbols.erase(std::unique(symbols.begin(), symbols.end()), symbols.end());
  for (int32_t s = 0; s < table.StateCount(); ++s)
    for (int32_t t : symbols) {
      const KsYaccAct fast = table.Act(s, t), plain = table.ActOf(table.ActionWord(s, t));
      const bool reduce = plain.Kind == KsYaccAction::Reduce;
      if (fast.Kind != plain.Kind || fast.Operand != plain.Operand ||
          (reduce && (fast.RhsLength != plain.RhsLength || fast.Lhs != plain.Lhs)))
        return "the action index and the rows disagree in state " + std::to_string(s) + " on " + std::to_string(t);
    }
  std::vector<int32_t> nonterminals = {-7, -1, 0, 1 << 30};
  for (int32_t s = 0; s < table.StateCount(); ++s)
    for (int32_t k = 0; k < table.Row(s)->GotoCount; ++k) {
      const int32_t symbol = table.Row(s)->Gotos()[k].Symbol;
      nonterminals.insert(nonterminals.end(), {symbol - 1, symbol, symbol + 1});
    }
  std::sort(nonterminals.begin(), nonterminals.end());
  nonterminals.erase(std::unique(nonterminals.begin(), nonterminals.end()), nonterminals.end());
  for (int32_t s = 0; s < table.StateCount(); ++s)
    for (int32_t symbol : nonterminals)
      if (table.GotoTarget(s, symbol) != table.GotoOf(s, symbol))
        return "the goto index and the rows disagree in state " + std::to_string(s) + " on " + std::to_string(symbol);
  return "";
}

struct TableOutcome {
  bool refused = false;  // the loader said no (a KsException)
  int endings = 0;       // scans and parses that reached an end
  std::string problem;
};

// Loads the two tables and, when both load, scans `text` to its end and
// scans and parses it. Any KsException is an allowed end; anything else,
// a scan that gives more lexemes than the text can hold, or a lexeme or
// element left alive is a problem.
TableOutcome RunTables(const std::vector<uint8_t>& dfa, const std::vector<uint8_t>& llr, const std::string& text) {
  TableOutcome out;
  const size_t lexemesBefore = KsLexLexeme::LiveCount();
  const size_t elementsBefore = KsYaccStackElement::LiveCount();
  try {
    KsResourceStream dfaStream(dfa.data(), dfa.size());
    KsResourceStream llrStream(llr.data(), llr.size());
    std::unique_ptr<KsLexTable> lexTable;
    std::unique_ptr<KsYaccTable> yaccTable;
    try {
      lexTable = std::make_unique<KsLexTable>("c.dfa", dfaStream);
      yaccTable = std::make_unique<KsYaccTable>("c.llr", llrStream);
    } catch (const KsException&) {
      out.refused = true;
      return out;
    }
    if (yaccTable->Indexed() && !(out.problem = IndexDisagreement(*yaccTable)).empty()) return out;
    // The scan alone, through the dense road (the string consumer) and
    // through the rows (a consumer of its own type): both must end, and
    // alike, also over rows out of order or overlapping.
    // A scan ends within as many steps as the text can hold lexemes.
    const long most = long(text.size() + 2) * (KsLex::MaxEmptyLexemes + 1) + 1;
    const std::vector<std::string> dense = ScanTrace<KsLexStringConsumer>(*lexTable, text.c_str(), most, true, true);
    const std::vector<std::string> rows = ScanTrace<DerivedStringConsumer>(*lexTable, text.c_str(), most, true, true);
    if (dense.empty() || dense.back() == kScanLimitReached || rows.back() == kScanLimitReached)
      out.problem = "the scan does not end";
    else if (dense != rows)
      out.problem = "the dense road and the rows disagree";
    if (!out.problem.empty()) return out;
    ++out.endings;
    try {
      KsLexStringConsumer consumer(text.c_str());
      KsLex lex(&consumer, lexTable.get());
      RecordingParser parser(&lex, yaccTable.get());
      parser.Parse();
    } catch (const KsException&) {
    }
    ++out.endings;
  } catch (const std::exception& e) {
    out.problem = std::string("unexpected exception: ") + e.what();
  }
  if (KsLexLexeme::LiveCount() != lexemesBefore) out.problem += " lexemes left alive";
  if (KsYaccStackElement::LiveCount() != elementsBefore) out.problem += " elements left alive";
  return out;
}

// Mutated copies of one table (the scanner's when `scanner`, else the
// parser's) beside the other as built, each run over a seed text and a
// mutated text.
void FuzzTable(bool scanner, long bounded) {
  auto files = Corpus();
  std::vector<std::string> corpus;
  for (auto& [name, text] : files) corpus.push_back(text);
  ASSERT_FALSE(corpus.empty());
  const std::vector<uint8_t> dfa = EmbeddedBytes("DFA"), llr = EmbeddedBytes("LLR");
  ASSERT_FALSE(dfa.empty());
  ASSERT_FALSE(llr.empty());

  const FuzzPlan plan;
  Mutator mutator(plan.seed + (scanner ? 1 : 2));
  const auto start = std::chrono::steady_clock::now();
  long runs = 0, refused = 0, ran = 0;
  for (; plan.More(runs, bounded, start); ++runs) {
    const std::vector<uint8_t> table = MutateTable(scanner ? dfa : llr, mutator);
    const std::string& seedText = corpus[size_t(runs) % corpus.size()];
    for (const std::string& text : {seedText, mutator.Mutate(seedText, corpus)}) {
      TableOutcome o = scanner ? RunTables(table, llr, text) : RunTables(dfa, table, text);
      ASSERT_EQ(o.problem, "") << "seed " << plan.seed << ", table " << runs << ", text \"" << Printable(text) << "\"";
      refused += o.refused;
      ran += o.endings > 0;
      if (o.refused) break;
    }
  }
  // Both endings must come up, or the loop tests little.
  EXPECT_GT(refused, 0);
  EXPECT_GT(ran, 0);
  std::printf("%ld %s tables: %ld refused, %ld texts run\n", runs, scanner ? "scanner" : "parser", refused, ran);
}

}  // namespace

// The seeds themselves: all parse cleanly but the one of errors.
TEST(CParseFuzz, CorpusSeeds) {
  auto corpus = Corpus();
  ASSERT_GE(corpus.size(), 5u);
  for (const auto& [name, text] : corpus) {
    Outcome o = ScanAndParse(text);
    EXPECT_EQ(o.problem, "") << name;
    if (name == "errors.c")
      EXPECT_EQ(o.code, 9) << name;  // the "#" of its first line
    else
      EXPECT_TRUE(o.accepted) << name << ": code " << o.code;
  }
}

TEST(CParseFuzz, MutatedInputsEndInAcceptOrACodedError) {
  auto files = Corpus();
  std::vector<std::string> corpus;
  for (auto& [name, text] : files) corpus.push_back(text);
  ASSERT_FALSE(corpus.empty());

  const char* seedText = std::getenv("KS_FUZZ_SEED");
  const char* secondsText = std::getenv("KS_FUZZ_SECONDS");
  const uint64_t seed = seedText ? std::strtoull(seedText, nullptr, 10) : 20261217;
  const double seconds = secondsText ? std::atof(secondsText) : 0;
  const long bounded = 20000;

  Mutator mutator(seed);
  const auto start = std::chrono::steady_clock::now();
  long runs = 0, accepted = 0, lexical = 0, syntax = 0;
  for (;; ++runs) {
    if (seconds > 0) {
      if (std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() >= seconds) break;
    } else if (runs >= bounded) {
      break;
    }
    std::string input = mutator.Mutate(corpus[runs % corpus.size()], corpus);
    Outcome o = ScanAndParse(input);
    ASSERT_EQ(o.problem, "") << "seed " << seed << ", input " << runs << ": \"" << Printable(input) << "\"";
    accepted += o.accepted;
    lexical += o.code == 9;
    syntax += o.code == 18;
  }
  // The mutations must reach all three endings, or the loop tests little.
  EXPECT_GT(accepted, 0);
  EXPECT_GT(lexical, 0);
  EXPECT_GT(syntax, 0);
  std::printf("%ld inputs: %ld accepted, %ld lexical errors, %ld syntax errors\n", runs, accepted, lexical, syntax);
}

TEST(CTableFuzz, MutatedScannerTablesAreRefusedOrRunToAnEnd) { FuzzTable(true, 300); }

TEST(CTableFuzz, MutatedParserTablesAreRefusedOrRunToAnEnd) { FuzzTable(false, 300); }
