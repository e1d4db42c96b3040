// Random bytes through the whole scan-and-parse road: the corpus in
// fuzz-corpus/ mutated by byte edits, splices and C tokens, each result
// scanned by KsLex and parsed by KsYacc over the embedded tables.
//
// Every input must end in a clean accept or a KsException of the scanner
// (code 9) or of the parser (code 18), and leave no lexeme or element alive.
// A bounded number of inputs runs under ctest; KS_FUZZ_SECONDS=N runs for N
// seconds instead, KS_FUZZ_SEED=N picks another random sequence.
#include "KsExcept.h"
#include "KsLexU.h"
#include "KsYaccU.h"
#include "c_tables.h"

#include <gtest/gtest.h>

#include <array>
#include <chrono>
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
    KsYaccElementRef Reduce(int32_t production, int32_t) override
    {
        last = production;
        ++reductions;
        return NewElement();
    }
    int last = -1;
    long reductions = 0;
};

struct Outcome {
    bool accepted = false;
    int code = -1;          // KsException code, -1 when none
    std::string problem;    // empty when the outcome is allowed
};

Outcome ScanAndParse(const std::string& text)
{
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
    if (KsLexLexeme::LiveCount() != lexemesBefore)
        out.problem += " lexemes left alive";
    if (KsYaccStackElement::LiveCount() != elementsBefore)
        out.problem += " elements left alive";
    return out;
}

std::map<std::string, std::string> Corpus()
{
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

    std::string Mutate(std::string text, const std::vector<std::string>& corpus)
    {
        for (int edits = 1 + Below(4); edits > 0; --edits) {
            size_t at = text.empty() ? 0 : Below(int(text.size()));
            switch (Below(8)) {
            case 0:   // flip a byte
                if (!text.empty())
                    text[at] = char(Next());
                break;
            case 1:   // insert a random byte
                text.insert(at, 1, char(Next()));
                break;
            case 2:   // delete a run
                if (!text.empty())
                    text.erase(at, 1 + Below(16));
                break;
            case 3: {   // duplicate a run
                std::string run = text.substr(at, 1 + Below(32));
                text.insert(Below(int(text.size()) + 1), run);
                break;
            }
            case 4: {   // splice in a piece of another file
                const std::string& other = corpus[Below(int(corpus.size()))];
                if (!other.empty()) {
                    size_t from = Below(int(other.size()));
                    text.insert(at, other.substr(from, 1 + Below(64)));
                }
                break;
            }
            case 5:   // cut the text short
                text.resize(at);
                break;
            default: {   // insert a C token
                static const std::array<const char*, 24> tokens = {
                    "if", "else", "(", ")", "{", "}", ";", ",", "\"", "'", "/*", "*/", "//", "\n",
                    "int", "struct", "*", "=", "...", "[", "]", "UserDefined7", "L\"", "sizeof"};
                text.insert(at, tokens[Below(int(tokens.size()))]);
                break;
            }
            }
        }
        return text;
    }

private:
    uint64_t Next()
    {
        state_ ^= state_ << 13;
        state_ ^= state_ >> 7;
        state_ ^= state_ << 17;
        return state_;
    }
    int Below(int n) { return n <= 0 ? 0 : int(Next() % uint64_t(n)); }

    uint64_t state_;
};

std::string Printable(const std::string& text)
{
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

}  // namespace

// The seeds themselves: all parse cleanly but the one of errors.
TEST(CParseFuzz, CorpusSeeds)
{
    auto corpus = Corpus();
    ASSERT_GE(corpus.size(), 5u);
    for (const auto& [name, text] : corpus) {
        Outcome o = ScanAndParse(text);
        EXPECT_EQ(o.problem, "") << name;
        if (name == "errors.c")
            EXPECT_EQ(o.code, 9) << name;   // the "#" of its first line
        else
            EXPECT_TRUE(o.accepted) << name << ": code " << o.code;
    }
}

TEST(CParseFuzz, MutatedInputsEndInAcceptOrACodedError)
{
    auto files = Corpus();
    std::vector<std::string> corpus;
    for (auto& [name, text] : files)
        corpus.push_back(text);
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
            if (std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() >= seconds)
                break;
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
    std::printf("%ld inputs: %ld accepted, %ld lexical errors, %ld syntax errors\n", runs, accepted, lexical,
                syntax);
}
