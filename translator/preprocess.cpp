#include "preprocess.h"

#include "filebytes.h"
#include "textlines.h"

#include <algorithm>
#include <charconv>
#include <unordered_map>

std::array<UserTypeEntry, MaxUserTypes> UserTypes;
int UserTypeCount = 0;

namespace {

bool IsIdentChar(unsigned char c) {
  return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
}

}  // namespace

std::string TrimCell(std::string_view s) {
  std::size_t b = 0, e = s.size();
  while (b < e && static_cast<unsigned char>(s[b]) <= 32) ++b;
  while (e > b && static_cast<unsigned char>(s[e - 1]) <= 32) --e;
  return std::string(s.substr(b, e - b));
}

UserTypeRow NormaliseRow(const UserTypeRow& row) {
  UserTypeRow r{TrimCell(row.first), TrimCell(row.second)};
  if (r.second.empty()) r.second = r.first;
  return r;
}

void LoadUserTypes(const std::vector<UserTypeRow>& grid) {
  UserTypeCount = 0;
  for (const UserTypeRow& row : grid) {
    UserTypeRow r = NormaliseRow(row);
    if (r.first.empty() || UserTypeCount == MaxUserTypes) continue;
    UserTypes[UserTypeCount++] = UserTypeEntry{std::move(r.first), std::move(r.second)};
  }
}

void ScanNextWord(std::string_view text, std::size_t& position, std::string& word) {
  word.clear();
  std::size_t i = position == 0 ? 0 : position - 1;  // 0-based
  while (i < text.size() && !IsIdentChar(static_cast<unsigned char>(text[i]))) ++i;
  std::size_t start = i;
  while (i < text.size() && IsIdentChar(static_cast<unsigned char>(text[i]))) ++i;
  word.assign(text.substr(start, i - start));
  position = i + 1;
}

void ReplaceSpan(std::string& text, std::string_view newText, std::size_t first, std::size_t last) {
  std::string result(text.substr(0, first - 1));
  result.append(newText);
  if (last < text.size()) result.append(text, last, std::string::npos);
  text = std::move(result);
}

std::string UserTypePlaceholder(int n) { return std::string(UserTypePrefix) + std::to_string(n); }

void SubstituteUserTypes(std::string& text, const std::vector<UserTypeRow>& grid) {
  LoadUserTypes(grid);
  if (UserTypeCount == 0) return;

  // The entries apply one after another over the whole text, and a later
  // entry sees the placeholders of the earlier ones. A replacement turns a
  // whole word into another whole word, so the words stay where they are
  // and each word's end result depends on the word alone: the first entry
  // with its C name replaces it, then the first later entry whose C name is
  // that placeholder, and so on. That result is worked out once a C name,
  // and the text is then rewritten in one pass.
  std::unordered_map<std::string_view, std::string> replacement;
  std::size_t shortest = std::string::npos, longest = 0;
  for (int n = 1; n <= UserTypeCount; ++n) {
    const std::string& cName = UserTypes[n - 1].CName;
    if (replacement.count(cName)) continue;  // an earlier entry takes every occurrence
    std::string word = cName;
    for (int m = n; m <= UserTypeCount; ++m)
      if (word == UserTypes[m - 1].CName) word = UserTypePlaceholder(m);
    replacement.emplace(cName, std::move(word));
    shortest = std::min(shortest, cName.size());
    longest = std::max(longest, cName.size());
  }

  std::string result;
  result.reserve(text.size() + text.size() / 8);
  const std::string_view source(text);
  std::size_t i = 0;
  while (i < source.size()) {
    std::size_t start = i;
    while (i < source.size() && !IsIdentChar(static_cast<unsigned char>(source[i]))) ++i;
    result.append(source, start, i - start);
    start = i;
    while (i < source.size() && IsIdentChar(static_cast<unsigned char>(source[i]))) ++i;
    const std::string_view word = source.substr(start, i - start);
    if (word.size() >= shortest && word.size() <= longest) {
      if (auto found = replacement.find(word); found != replacement.end()) {
        result += found->second;
        continue;
      }
    }
    result += word;
  }
  text = std::move(result);
}

std::size_t UnsubstitutedOffset(std::string_view original, std::string_view substituted, std::size_t offset) {
  auto ident = [](std::string_view t, std::size_t i) {
    return i < t.size() && IsIdentChar(static_cast<unsigned char>(t[i]));
  };
  std::size_t o = 0, s = 0;  // the same point in both texts
  for (;;) {
    while (s < substituted.size() && s < offset && !ident(substituted, s)) ++o, ++s;
    if (s >= offset || s >= substituted.size()) return o + (offset - s);
    const std::size_t wordO = o, wordS = s;
    while (ident(original, o)) ++o;
    while (ident(substituted, s)) ++s;
    if (offset <= s) {
      const bool same = original.substr(wordO, o - wordO) == substituted.substr(wordS, s - wordS);
      return same ? wordO + (offset - wordS) : o;
    }
  }
}

std::string UserTypeText(std::string_view lexeme) {
  if (lexeme.size() <= UserTypePrefix.size() || lexeme.substr(0, UserTypePrefix.size()) != UserTypePrefix)
    return std::string(lexeme);
  std::string_view digits = lexeme.substr(UserTypePrefix.size());
  int n = 0;
  auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), n);
  if (ec != std::errc() || end != digits.data() + digits.size() || n < 1 || n > UserTypeCount)
    return std::string(lexeme);
  return UserTypes[n - 1].PascalName;
}

UserTypesFileRows ReadUserTypesFile(const std::string& fileName) {
  const PaneText text = DecodeFileText(ReadFileBytes(fileName), fileName);
  const std::string& data = text.utf8;
  // CR LF, LF and a lone CR each end a line, as in the panes.
  const std::vector<TextLine> lines = SplitLines(data);
  auto line = [&](std::size_t i) { return data.substr(lines[i].start, lines[i].length); };
  UserTypesFileRows file;
  file.form = text.form;
  for (std::size_t i = 0; i < lines.size(); i += 2)
    file.rows.emplace_back(line(i), i + 1 < lines.size() ? line(i + 1) : std::string());
  return file;
}

std::string UserTypesFileText(const std::vector<UserTypeRow>& grid, LineEnd lineEnd) {
  const std::string_view end = LineEndBytes(lineEnd);
  std::string data;
  for (const UserTypeRow& row : grid) {
    UserTypeRow r = NormaliseRow(row);
    if (r.first.empty()) continue;
    ((data += r.first) += end) += r.second;
    data += end;
  }
  return data;
}

void WriteUserTypesFile(const std::string& fileName, const std::vector<UserTypeRow>& grid, const FileForm& form) {
  WriteFileAtomic(fileName, EncodeFileText(UserTypesFileText(grid, form.lineEnd), form, fileName));
}
