// Reads a token-set file. The notation, one statement a line, '#' starting a
// comment outside quotes and brackets:
//
//   define NAME REGEX                        a named piece of expression
//   list N                                   rules below belong to list N (0, 1, ... in order)
//   rule NAME TOKEN FLAGS LIST REGEX         one token rule of the current list
//   prefer PATTERN... over PATTERN...        tie-break: the left rules win a text both match
//
// FLAGS is a number or flag names joined by '+': accept, ignore, push, pop,
// context, newline, endctx. LIST is the record's expression-list index.
// A PATTERN is a rule name, or a prefix followed by '*'.
//
// REGEX: "text" (a literal, escapes allowed), [class] and [^class] over the
// characters 0..65535, NAME of a define, ( ), |, *, +, ?, {m}, {m,}, {m,n},
// and @start (the start-of-input pseudo character, only as a whole rule).
// Escapes: \t \n \r \0 \\ \" \' \[ \] \- \^ \xHH \uHHHH.
#include "lex.h"
#include "tablegen.h"

#include <algorithm>
#include <cctype>
#include <map>

namespace tablegen::lex {

// Sorts the ranges, then folds each one that overlaps or touches its predecessor into it, so the
// result is ordered with a gap between neighbours. 97..99 and 100..102 become 97..102, because 100
// <= 99 + 1. The max matters for a nested range: 10..50 followed by 20..30 must stay 10..50.
CharSet Normalise(CharSet set)
{
    std::sort(set.begin(), set.end());
    CharSet out;
    for (const Range& r : set) {
        if (!out.empty() && r.low <= out.back().high + 1)
            out.back().high = std::max(out.back().high, r.high);
        else
            out.push_back(r);
    }
    return out;
}

// Collects the gaps between the normalised ranges; next is the lowest character not yet accounted
// for. For the single range 98..98 it yields 0..97 and 99..kMaxChar. An empty set yields the full
// range, and a set covering everything yields an empty one.
CharSet Complement(const CharSet& set)
{
    CharSet out;
    int next = 0;
    for (const Range& r : Normalise(set)) {
        if (r.low > next)
            out.push_back({next, r.low - 1});
        next = r.high + 1;
    }
    // When the last range ends at kMaxChar, next is already one past it and no tail remains.
    if (next <= kMaxChar)
        out.push_back({next, kMaxChar});
    return out;
}

namespace {

RegexPtr Make(Regex::Kind kind, std::vector<RegexPtr> parts = {})
{
    auto r = std::make_shared<Regex>();
    r->kind = kind;
    r->parts = std::move(parts);
    return r;
}

RegexPtr MakeChars(CharSet chars)
{
    auto r = std::make_shared<Regex>();
    r->kind = Regex::Chars;
    r->chars = Normalise(std::move(chars));
    return r;
}

// The cast keeps bytes above 127 from reaching isalpha as negative values, for which its behaviour
// is undefined.
bool IsNameStart(char c) { return std::isalpha(static_cast<unsigned char>(c)) || c == '_'; }
// A hyphen continues a name, so a-b in an expression is one name and not three items.
bool IsNameChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-'; }

// One statement line being read.
class LineReader {
public:
    // Keeps references to the line, the file name and the defines, so all three must outlive the
    // reader.
    LineReader(const std::string& text, const std::string& file, int line,
               const std::map<std::string, RegexPtr>& defines)
        : text_(text), file_(file), line_(line), defines_(defines)
    {
    }

    // Being noreturn, it lets Atom and Char end on a failing path without returning a value.
    [[noreturn]] void Fail(const std::string& reason) const { throw Error(Where(file_, line_, reason)); }

    // Skips blanks and a trailing comment.
    void SkipSpace()
    {
        while (pos_ < text_.size() && (text_[pos_] == ' ' || text_[pos_] == '\t'))
            ++pos_;
        // A '#' counts as a comment only where blanks may be skipped. Literal and Class step
        // through their characters without calling this, so a '#' inside them is ordinary text.
        if (pos_ < text_.size() && text_[pos_] == '#')
            pos_ = text_.size();
    }
    // Moves past blanks as a side effect; after a false result text_[pos_] is a valid, non-blank
    // character, which the parsing methods rely on.
    bool AtEnd()
    {
        SkipSpace();
        return pos_ >= text_.size();
    }
    // A blank-separated word.
    std::string Word(const char* what)
    {
        SkipSpace();
        size_t start = pos_;
        while (pos_ < text_.size() && text_[pos_] != ' ' && text_[pos_] != '\t' && text_[pos_] != '#')
            ++pos_;
        // A returned word is never empty, so callers may look at its first character without a
        // check.
        if (start == pos_)
            Fail(std::string("missing ") + what);
        return text_.substr(start, pos_ - start);
    }
    std::string Name(const char* what)
    {
        std::string w = Word(what);
        if (!IsNameStart(w[0]) || !std::all_of(w.begin(), w.end(), IsNameChar))
            Fail(std::string("bad ") + what + " '" + w + "'");
        return w;
    }
    long Number(const char* what)
    {
        std::string w = Word(what);
        return ParseNumber(w, what);
    }
    long ParseNumber(const std::string& w, const char* what) const
    {
        size_t used = 0;
        long value = 0;
        try {
            // Base 0 accepts decimal, 0x-prefixed hexadecimal and 0-prefixed octal, so 0x10 reads
            // as 16 and 010 as 8.
            value = std::stol(w, &used, 0);
        } catch (...) {
            used = 0;
        }
        // Trailing text leaves used short of the size: "12x" stops at 2 of 3. A value that does
        // not fit, or no digits at all, lands in the handler with used at 0; the separate empty
        // test is needed because 0 would equal the size of an empty word.
        if (used != w.size() || w.empty())
            Fail(std::string("bad ") + what + " '" + w + "'");
        return value;
    }
    void ExpectEnd()
    {
        if (!AtEnd())
            Fail("unexpected '" + text_.substr(pos_) + "'");
    }

    // Whole rest of the line as one expression.
    RegexPtr Expression()
    {
        if (AtEnd())
            Fail("missing expression");
        RegexPtr r = Alternation();
        // Sequence stops at a ')' without consuming it, so a closing parenthesis that has no
        // partner surfaces here.
        if (!AtEnd())
            Fail("unexpected '" + text_.substr(pos_) + "' in expression");
        return r;
    }

private:
    // Lowest precedence of the recursive descent: Alternation calls Sequence, Sequence calls
    // Repeat, and Repeat calls Atom, which comes back here for a parenthesised group. A lone
    // alternative is returned unwrapped, so (x) gives the same node as x.
    RegexPtr Alternation()
    {
        std::vector<RegexPtr> alts{Sequence()};
        while (!AtEnd() && text_[pos_] == '|') {
            ++pos_;
            alts.push_back(Sequence());
        }
        return alts.size() == 1 ? alts[0] : Make(Regex::Alt, std::move(alts));
    }

    RegexPtr Sequence()
    {
        std::vector<RegexPtr> items;
        while (!AtEnd() && text_[pos_] != '|' && text_[pos_] != ')')
            items.push_back(Repeat());
        // Catches "a||b", a leading or trailing '|' and "()", and so keeps a Concat node from
        // being built without parts.
        if (items.empty())
            Fail("empty alternative in expression");
        return items.size() == 1 ? items[0] : Make(Regex::Concat, std::move(items));
    }

    RegexPtr Repeat()
    {
        RegexPtr r = Atom();
        for (;;) {
            // Blanks are not skipped here, so a repeat sign must touch its item. In "x *" the star
            // begins a new item instead, and Atom refuses it.
            if (pos_ >= text_.size())
                return r;
            char c = text_[pos_];
            if (c == '*' || c == '+' || c == '?') {
                ++pos_;
                if (r->kind == Regex::StartOfInput)
                    Fail("@start cannot be repeated");
                // The loop wraps the result so far, so signs stack from the inside out: x+? is an
                // Optional around a Plus.
                r = Make(c == '*' ? Regex::Star : c == '+' ? Regex::Plus : Regex::Optional, {r});
            } else if (c == '{') {
                ++pos_;
                r = Counted(r);
            } else {
                return r;
            }
        }
    }

    // {m}, {m,} or {m,n} after an item, expanded into copies.
    RegexPtr Counted(const RegexPtr& item)
    {
        // Finds the closing brace first and parses the text between. {2,4} becomes x x x? x?, {2,}
        // becomes x x x*, {3} becomes x x x, and {0,1} becomes a plain x?. The copies point to the
        // same node, which is fine because nodes are not changed once built and the NFA builder
        // makes new states for each visit.
        size_t close = text_.find('}', pos_);
        if (close == std::string::npos)
            Fail("unterminated {count}");
        std::string inside = text_.substr(pos_, close - pos_);
        pos_ = close + 1;
        size_t comma = inside.find(',');
        long low = ParseNumber(inside.substr(0, comma), "repeat count");
        long high = low;
        // -1 stands for no upper limit. A missing lower bound, as in {,3}, has already failed as
        // an empty number.
        if (comma != std::string::npos)
            high = comma + 1 == inside.size() ? -1 : ParseNumber(inside.substr(comma + 1), "repeat count");
        // {0} and {0,0} are refused because they would leave no parts, and building a Concat reads
        // its first part. The limit of 255 bounds how many copies one count can add.
        if (low < 0 || (high >= 0 && high < low) || low > 255 || high > 255 || (low == 0 && high == 0))
            Fail("bad repeat count {" + inside + "}");
        std::vector<RegexPtr> parts(static_cast<size_t>(low), item);
        if (high < 0)
            parts.push_back(Make(Regex::Star, {item}));
        else
            for (long i = low; i < high; ++i)
                parts.push_back(Make(Regex::Optional, {item}));
        return parts.size() == 1 ? parts[0] : Make(Regex::Concat, std::move(parts));
    }

    RegexPtr Atom()
    {
        // Expects pos_ on a non-blank character, which the AtEnd call in Sequence guarantees.
        char c = text_[pos_];
        if (c == '(') {
            ++pos_;
            RegexPtr r = Alternation();
            // Alternation returns at a ')', at the end of the line or at something it cannot
            // continue with; anything but the parenthesis means the group was left open.
            if (AtEnd() || text_[pos_] != ')')
                Fail("missing ')'");
            ++pos_;
            return r;
        }
        if (c == '"')
            return Literal();
        if (c == '[')
            return Class();
        if (c == '@') {
            ++pos_;
            size_t start = pos_;
            while (pos_ < text_.size() && IsNameChar(text_[pos_]))
                ++pos_;
            std::string word = text_.substr(start, pos_ - start);
            if (word != "start")
                Fail("unknown '@" + word + "'");
            return Make(Regex::StartOfInput);
        }
        if (IsNameStart(c)) {
            size_t start = pos_;
            while (pos_ < text_.size() && IsNameChar(text_[pos_]))
                ++pos_;
            std::string name = text_.substr(start, pos_ - start);
            // Looks among the defines read so far, so a define must stand above its first use and
            // cannot refer to itself. The stored node is shared, not copied.
            auto it = defines_.find(name);
            if (it == defines_.end())
                Fail("undefined name '" + name + "'");
            return it->second;
        }
        Fail(std::string("unexpected '") + c + "' in expression");
    }

    // One character of a literal or class, escapes decoded.
    int Char(const char* where)
    {
        if (pos_ >= text_.size())
            Fail(std::string("unterminated ") + where);
        unsigned char c = static_cast<unsigned char>(text_[pos_++]);
        if (c != '\\')
            return c;
        if (pos_ >= text_.size())
            Fail(std::string("unterminated ") + where);
        char e = text_[pos_++];
        switch (e) {
        case 't': return '\t';
        case 'n': return '\n';
        case 'r': return '\r';
        case '0': return 0;
        case '\\':
        case '"':
        case '\'':
        case '[':
        case ']':
        case '-':
        case '^': return e;
        case 'x': return Hex(2);
        case 'u': return Hex(4);
        default: Fail(std::string("unknown escape '\\") + e + "'");
        }
    }
    int Hex(int digits)
    {
        if (pos_ + digits > text_.size())
            Fail("short hex escape");
        std::string h = text_.substr(pos_, digits);
        // The digits are checked first because stol would also take a sign, leading blanks or a 0x
        // prefix. With at most four digits the value cannot exceed 65535.
        if (!std::all_of(h.begin(), h.end(), [](char c) { return std::isxdigit(static_cast<unsigned char>(c)); }))
            Fail("bad hex escape '" + h + "'");
        pos_ += digits;
        return static_cast<int>(std::stol(h, nullptr, 16));
    }

    // Turns the text into a Concat of single-character sets: "if" becomes the set 105..105
    // followed by 102..102. A one-character literal is that set alone.
    RegexPtr Literal()
    {
        ++pos_;  // opening quote
        std::vector<RegexPtr> chars;
        while (true) {
            if (pos_ >= text_.size())
                Fail("unterminated string");
            if (text_[pos_] == '"') {
                ++pos_;
                break;
            }
            int ch = Char("string");
            chars.push_back(MakeChars({{ch, ch}}));
        }
        if (chars.empty())
            Fail("empty string");
        return chars.size() == 1 ? chars[0] : Make(Regex::Concat, std::move(chars));
    }

    RegexPtr Class()
    {
        ++pos_;  // '['
        bool negate = pos_ < text_.size() && text_[pos_] == '^';
        if (negate)
            ++pos_;
        CharSet set;
        while (true) {
            if (pos_ >= text_.size())
                Fail("unterminated class");
            if (text_[pos_] == ']') {
                ++pos_;
                break;
            }
            int low = Char("class");
            int high = low;
            // A '-' makes a range only when something other than ']' follows it, so [a-] holds 'a'
            // and '-', while [a-z] holds 97..122. A leading '-' is read as a plain character by
            // the Char call above.
            if (pos_ + 1 < text_.size() && text_[pos_] == '-' && text_[pos_ + 1] != ']') {
                ++pos_;
                high = Char("class");
                if (high < low)
                    Fail("reversed range in class");
            }
            set.push_back({low, high});
        }
        // Negation comes before the emptiness test, so [^] means any character while [] is
        // refused, as is the negation of a class that already covers everything.
        if (negate)
            set = Complement(set);
        if (set.empty())
            Fail("empty class");
        return MakeChars(std::move(set));
    }

    const std::string& text_;
    const std::string& file_;
    int line_;
    const std::map<std::string, RegexPtr>& defines_;
    size_t pos_ = 0;
};

// Takes the whole field as one word, either a number, decided by its first digit, or names joined
// by '+'. Both forms go through the same checks at the end.
uint32_t ParseFlags(LineReader& in)
{
    static const std::map<std::string, uint32_t> names = {
        {"accept", kFlagAccept},   {"ignore", kFlagIgnore},          {"push", kFlagPush},          {"pop", kFlagPop},
        {"context", kFlagContext}, {"newline", kFlagLeadingNewline}, {"endctx", kFlagEndAtContext}};
    std::string word = in.Word("flags");
    uint32_t flags = 0;
    if (std::isdigit(static_cast<unsigned char>(word[0]))) {
        long v = in.ParseNumber(word, "flags");
        if (v < 0 || v > 0xFF)
            in.Fail("bad flags '" + word + "'");
        flags = static_cast<uint32_t>(v);
    } else {
        size_t start = 0;
        // The <= lets a trailing '+' produce one more, empty name: "accept+" has start equal to
        // the size of 7 on its second round and fails as an unknown flag.
        while (start <= word.size()) {
            size_t plus = word.find('+', start);
            std::string name = word.substr(start, plus == std::string::npos ? std::string::npos : plus - start);
            auto it = names.find(name);
            if (it == names.end())
                in.Fail("unknown flag '" + name + "'");
            flags |= it->second;
            if (plus == std::string::npos)
                break;
            start = plus + 1;
        }
    }
    if (flags & 0x04)
        in.Fail("flag 0x04 has no meaning in a scanner table");
    if (!(flags & kFlagAccept))
        in.Fail("a rule's flags must include accept (0x10)");
    return flags;
}

// Contains a start-of-input atom anywhere.
bool HasStartOfInput(const Regex& r)
{
    if (r.kind == Regex::StartOfInput)
        return true;
    // Searches nested parts too, so a start atom hidden in a group, an alternative or a counted
    // copy is found.
    return std::any_of(r.parts.begin(), r.parts.end(), [](const RegexPtr& p) { return HasStartOfInput(*p); });
}

struct PreferLine {
    std::vector<std::string> winners, losers;
    int line;
};

// Returns the indexes of the rules a pattern names, in file order, and throws when there are none.
// The pattern must not be empty, since back() is taken; the words collected from a prefer line
// never are. A bare "*" leaves an empty stem and matches every rule.
std::vector<int> Expand(const TokenSet& set, const std::string& pattern, int line)
{
    std::vector<int> out;
    bool prefix = pattern.back() == '*';
    std::string stem = prefix ? pattern.substr(0, pattern.size() - 1) : pattern;
    for (size_t i = 0; i < set.rules.size(); ++i) {
        const std::string& n = set.rules[i].name;
        if (prefix ? n.compare(0, stem.size(), stem) == 0 : n == stem)
            out.push_back(static_cast<int>(i));
    }
    if (out.empty())
        throw Error(Where(set.file, line, "'" + pattern + "' names no rule"));
    return out;
}

}  // namespace

// Reads the statements in one pass, then makes the checks that need the complete file: a rule may
// name a list defined further down, and a prefer line may name rules that follow it.
TokenSet ParseTokenSet(const std::string& text, const std::string& file)
{
    TokenSet set;
    set.file = file;
    std::map<std::string, RegexPtr> defines;
    std::map<std::string, int> ruleByName;
    std::vector<PreferLine> prefers;

    size_t start = 0;
    int lineNo = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        // The last line may lack a newline; start then becomes size + 1 and ends the loop.
        if (end == std::string::npos)
            end = text.size();
        std::string line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        start = end + 1;
        ++lineNo;

        // The reader sees the live map, so each define is visible to the lines after it.
        LineReader in(line, file, lineNo, defines);
        if (in.AtEnd())
            continue;
        std::string keyword = in.Word("statement");
        if (keyword == "define") {
            std::string name = in.Name("define name");
            if (defines.count(name))
                in.Fail("'" + name + "' is defined twice");
            RegexPtr r = in.Expression();
            if (HasStartOfInput(*r))
                in.Fail("@start may only stand alone as a rule");
            defines[name] = r;
        } else if (keyword == "list") {
            long n = in.Number("list number");
            in.ExpectEnd();
            // The number must equal the list's position, because rules refer to lists by index.
            if (n != static_cast<long>(set.lists.size()))
                in.Fail("expected list " + std::to_string(set.lists.size()) + ", found list " + std::to_string(n));
            set.lists.push_back({{}, lineNo});
        } else if (keyword == "rule") {
            if (set.lists.empty())
                in.Fail("rule before the first list");
            Rule rule;
            rule.line = lineNo;
            rule.name = in.Name("rule name");
            if (ruleByName.count(rule.name))
                in.Fail("rule '" + rule.name + "' is defined twice (first at line " +
                        std::to_string(set.rules[ruleByName[rule.name]].line) + ")");
            long token = in.Number("token number");
            if (token < -1 || token > 0x7FFFFFFF)
                in.Fail("bad token number " + std::to_string(token));
            rule.token = static_cast<int>(token);
            rule.flags = ParseFlags(in);
            long list = in.Number("list index");
            if (list < 0 || list > 0x7FFFFFFF)
                in.Fail("bad list index " + std::to_string(list));
            rule.list = static_cast<int>(list);
            rule.regex = in.Expression();
            // A rule may be the start atom itself, but not an expression that merely contains it.
            if (HasStartOfInput(*rule.regex) && rule.regex->kind != Regex::StartOfInput)
                in.Fail("@start may only stand alone as a rule");
            // The size before the push is the index the rule is about to get, so both records must
            // be made before push_back.
            ruleByName[rule.name] = static_cast<int>(set.rules.size());
            set.lists.back().rules.push_back(static_cast<int>(set.rules.size()));
            set.rules.push_back(std::move(rule));
        } else if (keyword == "prefer") {
            PreferLine p;
            p.line = lineNo;
            bool over = false;
            while (!in.AtEnd()) {
                std::string w = in.Word("rule pattern");
                // The first "over" separates the sides; a second one is taken as a pattern.
                if (w == "over" && !over) {
                    over = true;
                    continue;
                }
                (over ? p.losers : p.winners).push_back(w);
            }
            if (p.winners.empty() || p.losers.empty())
                in.Fail("expected 'prefer RULES over RULES'");
            prefers.push_back(std::move(p));
        } else {
            in.Fail("unknown statement '" + keyword + "'");
        }
    }

    if (set.lists.empty())
        throw Error(Where(file, 0, "no list defined"));
    for (size_t i = 0; i < set.lists.size(); ++i)
        if (set.lists[i].rules.empty())
            throw Error(Where(file, set.lists[i].line, "list " + std::to_string(i) + " has no rules"));
    for (const Rule& r : set.rules)
        if (r.list >= static_cast<int>(set.lists.size()))
            throw Error(Where(file, r.line,
                              "rule '" + r.name + "' names list " + std::to_string(r.list) + ", which is not defined"));

    // Each pair remembers the prefer line that settles it; a pair implied by
    // a chain takes the chain's last line, so a contradiction is reported
    // where it is completed.
    std::map<std::pair<int, int>, int> lineOf;
    // Expands both sides into rule pairs {winner, loser}. emplace keeps an existing entry, so a
    // pair stated twice stays tied to its first line.
    for (const PreferLine& p : prefers) {
        for (const std::string& w : p.winners)
            for (int a : Expand(set, w, p.line))
                for (const std::string& l : p.losers)
                    for (int b : Expand(set, l, p.line)) {
                        if (a == b)
                            throw Error(Where(file, p.line, "rule '" + set.rules[a].name + "' preferred over itself"));
                        lineOf.emplace(std::make_pair(a, b), p.line);
                    }
    }
    auto contradiction = [&](int a, int b) {
        int line = std::max(lineOf.at({a, b}), lineOf.at({b, a}));
        return Error(Where(file, line,
                           "tie-breaks put '" + set.rules[a].name + "' over '" + set.rules[b].name + "' and '" +
                               set.rules[b].name + "' over '" + set.rules[a].name + "'; they contradict each other"));
    };
    // Transitive closure, so a chain of tie-breaks settles a three-way tie.
    for (bool grew = true; grew;) {
        grew = false;
        // Walks a snapshot, while new pairs go into the map itself. Pairs added in this round are
        // taken up in the next, and the loop ends after a round that adds none, by which time each
        // pair has been checked against its reverse.
        for (const auto& [ab, abLine] : std::vector(lineOf.begin(), lineOf.end())) {
            auto [a, b] = ab;
            // Must come before the inner loop: with {b, a} ruled out, that loop cannot derive a
            // pair of a rule with itself. A longer cycle is caught too, since a over b, b over c
            // and c over a first yields a over c, which clashes with the last.
            if (lineOf.count({b, a}))
                throw contradiction(a, b);
            // The map is ordered by winner, then loser, and indexes start at 0, so {b, -1} lands
            // on the first pair b wins. Inserting into a map leaves its iterators valid, so adding
            // pairs while walking is allowed.
            for (auto it = lineOf.lower_bound({b, -1}); it != lineOf.end() && it->first.first == b; ++it) {
                if (lineOf.emplace(std::make_pair(a, it->first.second), std::max(abLine, it->second)).second)
                    grew = true;
            }
        }
    }
    for (const auto& [pair, line] : lineOf)
        set.prefer.insert(pair);
    return set;
}

TokenSet ReadTokenSet(const std::string& path) { return ParseTokenSet(ReadWholeFile(path), path); }

}  // namespace tablegen::lex
