// User type table and the substitution of user type names by placeholders.
//
// The C grammar knows only C's own type names. Names that a text takes from
// elsewhere are listed by the user with a Pascal name each; before a parse
// every whole-word occurrence of such a name becomes "UserDefined<n>", which
// the scanner reads as the user type token and the reduce action turns back
// into entry n's Pascal name.
#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "filebytes.h"

// One row of the User types grid: (C type name cell, Pascal type name cell).
using UserTypeRow = std::pair<std::string, std::string>;

struct UserTypeEntry {
  std::string CName;
  std::string PascalName;
};

inline constexpr int MaxUserTypes = 256;
inline constexpr std::string_view UserTypePrefix = "UserDefined";

// Entries 1..UserTypeCount are the table (UserTypes[n - 1] is entry n).
// Entries above the count keep what an earlier rebuild left and are not read.
extern std::array<UserTypeEntry, MaxUserTypes> UserTypes;
extern int UserTypeCount;

// Removes leading and trailing characters with a code of 32 or less.
std::string TrimCell(std::string_view s);

// A grid row as the table and the file see it: both cells trimmed, an empty
// Pascal name taking the C name. The C name is empty for a row to skip.
UserTypeRow NormaliseRow(const UserTypeRow& row);

// Rebuilds UserTypes and UserTypeCount from the grid's rows, in order.
void LoadUserTypes(const std::vector<UserTypeRow>& grid);

// Finds the next word (maximal run of 0-9, A-Z, a-z, _) at or after the
// 1-based position. Leaves position just after the word; word is empty and
// position one past the end when no word is left.
void ScanNextWord(std::string_view text, std::size_t& position, std::string& word);

// text := characters before first + newText + characters after last
// (first and last 1-based, inclusive).
void ReplaceSpan(std::string& text, std::string_view newText, std::size_t first, std::size_t last);

// LoadUserTypes, then replaces every whole-word, case-sensitive occurrence of
// each entry's C name by its placeholder, entry after entry (a later entry
// sees the placeholders of the earlier ones), in one pass over the text.
void SubstituteUserTypes(std::string& text, const std::vector<UserTypeRow>& grid);

// Where byte `offset` of a substituted text stands in the text it came from
// (`original`, as it was before SubstituteUserTypes). The substitution turns
// whole words into whole words and leaves everything between them alone, so
// a point between words, or at the start of a word, keeps its place beside
// the same characters; a point after or inside a replaced word goes to the
// end of the name it replaced. Offsets past the end keep their distance
// from it.
std::size_t UnsubstitutedOffset(std::string_view original, std::string_view substituted, std::size_t offset);

// The placeholder text of entry n: "UserDefined" + n.
std::string UserTypePlaceholder(int n);

// The Pascal text for a user type token: entry n's Pascal name when the
// lexeme is "UserDefined" + n with n in 1..UserTypeCount; otherwise (no
// digits, 0, a number above the count, too many digits) the lexeme unchanged.
std::string UserTypeText(std::string_view lexeme);

// The user types file: one pair of lines per type (C name, Pascal name),
// read and written as the panes read and write files: UTF-8 kept as it is,
// any other text one character a byte (Latin-1) and written back the same
// way, a byte-order mark held aside and written back, a NUL byte refused.
struct UserTypesFileRows {
  std::vector<UserTypeRow> rows;
  FileForm form;  // the file's form, which Save keeps
};

// Reads the whole file or throws std::runtime_error naming it (one that
// cannot be read, or holds a NUL); CR LF, LF and a lone CR each end a line;
// an odd last line gives an empty Pascal name.
UserTypesFileRows ReadUserTypesFile(const std::string& fileName);

// The file's text (UTF-8) for the grid: every row with a non-blank C cell as
// two lines (trimmed, an empty Pascal name taking the C name), each ended
// by `lineEnd`.
std::string UserTypesFileText(const std::vector<UserTypeRow>& grid, LineEnd lineEnd = LineEnd::CrLf);

// Writes UserTypesFileText in the file's form: its line end, its
// byte-order mark, one byte a character for a single-byte file
// (std::runtime_error naming the file and the line when a character does
// not fit). The file is written through a temporary file beside it and
// renamed into place: all or nothing.
void WriteUserTypesFile(const std::string& fileName, const std::vector<UserTypeRow>& grid,
                        const FileForm& form = FileForm{});
