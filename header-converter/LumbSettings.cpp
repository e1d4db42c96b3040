/*
 * Keeps the window's settings in an INI file that is held in memory as a list of lines.
 * SettingsFilesFor works out from the program's path which file is read and which is written.
 * LoadSettings fills a Settings from the first, and SaveSettings loads the target again, changes
 * its own keys and writes the whole list back. Lookups find the section's header first and then
 * the key below it, so reading and writing share one set of matching rules. No line index is kept
 * between calls, since a write may insert lines.
 */
#include "LumbSettings.h"

#include <unistd.h>

#include <cerrno>
#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "LumbOpen.h"
#include "textlines.h"

namespace lumbrik {

namespace fs = std::filesystem;

namespace {

// Only blanks and tabs are cut. The result is a copy, so it may outlive the text that s points
// into.
std::string Trim(std::string_view s) {
  std::size_t b = 0, e = s.size();
  while (b < e && (s[b] == ' ' || s[b] == '\t')) ++b;
  while (e > b && (s[e - 1] == ' ' || s[e - 1] == '\t')) --e;
  return std::string(s.substr(b, e - b));
}

bool SameIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  // Only A to Z are folded, whatever the locale; bytes of other characters must match exactly.
  auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; };
  for (std::size_t i = 0; i < a.size(); ++i)
    if (lower(a[i]) != lower(b[i])) return false;
  return true;
}

// "[name]" gives name; anything else none.
std::optional<std::string> SectionName(const std::string& line) {
  const std::string t = Trim(line);
  // The length is tested first because front and back need a character. "[ Options ]" gives
  // "Options", and "[]" gives an empty name that still counts as a header.
  if (t.size() < 2 || t.front() != '[' || t.back() != ']') return std::nullopt;
  return Trim(std::string_view(t).substr(1, t.size() - 2));
}

// The key of a "key=value" line, or none.
std::optional<std::string> KeyOf(const std::string& line) {
  // The first "=" divides the line, so "a=b=c" has the key "a" and the value may hold further
  // equals signs.
  const auto eq = line.find('=');
  if (eq == std::string::npos) return std::nullopt;
  return Trim(std::string_view(line).substr(0, eq));
}

std::optional<int> ParseInteger(const std::string& text) {
  const std::string t = Trim(text);
  int value = 0;
  const char* first = t.data();
  const char* last = t.data() + t.size();
  // from_chars accepts a minus sign but no plus, so a leading plus is stepped over here.
  if (first != last && *first == '+') ++first;
  const auto [end, ec] = std::from_chars(first, last, value);
  // The number must take up the whole text: "12x", an empty text and a value that does not fit an
  // int all give none.
  if (ec != std::errc() || end != last || first == last) return std::nullopt;
  return value;
}

}  // namespace

bool BoundsUsable(const WindowBounds& b, int screenWidth, int screenHeight) {
  // 64-bit sums: stored values can be anything.
  const long long right = static_cast<long long>(b.Left) + b.Width;
  const long long bottom = static_cast<long long>(b.Top) + b.Height;
  // With Left -100 a Width of 100 gives right 0 and is refused, while 101 leaves one column and
  // passes. The default size of -1 fails too, so bounds that were never stored are not applied.
  return b.Width > 0 && b.Height > 0 && b.Left < screenWidth && b.Top < screenHeight && right > 0 && bottom > 0;
}

WindowBounds FitBounds(const WindowBounds& b, const ScreenArea& screen) {
  WindowBounds f = b;
  // The size is cut before the position is worked out. That keeps right and bottom from falling
  // below the area's own left and top, which clamp needs for its limits.
  f.Width = std::min(b.Width, screen.Width);
  f.Height = std::min(b.Height, screen.Height);
  // 64-bit sums: stored values can be anything.
  const long long right = static_cast<long long>(screen.Left) + screen.Width - f.Width;
  const long long bottom = static_cast<long long>(screen.Top) + screen.Height - f.Height;
  // In an area from 0 with Width 1920, a window 400 wide at Left 1800 has right 1520 and moves to
  // 1520.
  f.Left = static_cast<int>(std::clamp<long long>(b.Left, screen.Left, right));
  f.Top = static_cast<int>(std::clamp<long long>(b.Top, screen.Top, bottom));
  return f;
}

SettingsFiles ChooseSettingsFiles(const std::string& programIni, const std::string& userIni,
                                  bool programFolderWritable) {
  std::error_code ec;
  // With an error code exists does not throw; a path that cannot be examined counts as absent.
  if (fs::exists(userIni, ec)) return {userIni, userIni};
  const bool programFile = fs::exists(programIni, ec);
  // An existing file needs a writable folder as well, because saving goes through a temporary file
  // beside it. When the program's file is read-only, it is read and the user's file is written;
  // once that exists, it serves for both.
  const bool programWritable =
      programFile ? access(programIni.c_str(), W_OK) == 0 && programFolderWritable : programFolderWritable;
  return {programFile ? programIni : std::string(), programWritable ? programIni : userIni};
}

SettingsFiles SettingsFilesFor(const std::string& programFile, const std::string& configFolder) {
  const fs::path program(programFile);
  const std::string name = program.stem().string() + ".ini";
  // A program name without a folder gives an empty path, which access would refuse, so the current
  // folder is tested instead.
  const fs::path folder = program.parent_path().empty() ? fs::path(".") : program.parent_path();
  return ChooseSettingsFiles((program.parent_path() / name).string(), (fs::path(configFolder) / name).string(),
                             access(folder.c_str(), W_OK) == 0);
}

std::string UserConfigFolder() {
  // A relative value is passed over, like an unset or empty one.
  if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && *xdg == '/') return xdg;
  if (const char* home = std::getenv("HOME"); home && *home) return std::string(home) + "/.config";
  return ".";
}

Settings LoadSettings(const std::string& iniFile, const std::string& programFolder) {
  const IniFile ini(iniFile);
  Settings s;
  const std::string sec = SettingsSection;
  s.Bounds.Left = ini.ReadInteger(sec, "Bounds.Left", 0);
  s.Bounds.Top = ini.ReadInteger(sec, "Bounds.Top", 0);
  // A missing size reads as -1, which BoundsUsable refuses.
  s.Bounds.Width = ini.ReadInteger(sec, "Bounds.Width", -1);
  s.Bounds.Height = ini.ReadInteger(sec, "Bounds.Height", -1);
  s.OpenDialogPath = ini.ReadString(sec, "OpenDialog.path", programFolder);
  s.Implicit = ini.ReadBool(sec, "Implicit", true);
  s.Overwrite = ini.ReadBool(sec, "Overwrite", true);
  return s;
}

void SaveSettings(const std::string& iniFile, const Settings& s, bool writeBounds, const std::string& readFrom) {
  // The old lines are loaded first, so that Save writes back the keys and sections not touched
  // here.
  IniFile ini(iniFile, readFrom);
  const std::string sec = SettingsSection;
  if (writeBounds) {
    ini.WriteInteger(sec, "Bounds.Left", s.Bounds.Left);
    ini.WriteInteger(sec, "Bounds.Top", s.Bounds.Top);
    ini.WriteInteger(sec, "Bounds.Width", s.Bounds.Width);
    ini.WriteInteger(sec, "Bounds.Height", s.Bounds.Height);
  }
  ini.Write(sec, "OpenDialog.path", s.OpenDialogPath);
  ini.WriteBool(sec, "Implicit", s.Implicit);
  ini.WriteBool(sec, "Overwrite", s.Overwrite);
  // The configuration folder may not exist yet.
  std::error_code ec;
  if (const fs::path folder = fs::path(iniFile).parent_path(); !folder.empty()) fs::create_directories(folder, ec);
  ini.Save();
}

// ---------------------------------------------------------------------------
// IniFile

IniFile::IniFile(std::string name, const std::string& readFrom) : name_(std::move(name)) {
  std::error_code ec;
  // Only the source of the lines changes here: name_ stays the file that Save writes, even when
  // the lines come from readFrom.
  const std::string& source = fs::exists(name_, ec) || readFrom.empty() ? name_ : readFrom;
  if (!fs::exists(source, ec)) return;
  lines_ = SplitLineTexts(ReadPaneFile(source), LineBreaks::Lf);
}

int IniFile::FindSection(const std::string& section) const {
  for (std::size_t i = 0; i < lines_.size(); ++i)
    if (const auto name = SectionName(lines_[i]); name && SameIgnoringCase(*name, section)) return static_cast<int>(i);
  return -1;
}

// The search ends at the next header, so a key of the same name in a later section is not taken.
// The header index must be valid; callers test for -1 first.
int IniFile::FindKey(int header, const std::string& key) const {
  for (std::size_t i = static_cast<std::size_t>(header) + 1; i < lines_.size(); ++i) {
    if (SectionName(lines_[i])) break;
    if (const auto k = KeyOf(lines_[i]); k && SameIgnoringCase(*k, key)) return static_cast<int>(i);
  }
  return -1;
}

std::optional<std::string> IniFile::Read(const std::string& section, const std::string& key) const {
  const int header = FindSection(section);
  if (header < 0) return std::nullopt;
  const int at = FindKey(header, key);
  if (at < 0) return std::nullopt;
  const std::string& line = lines_[static_cast<std::size_t>(at)];
  // FindKey only answers lines that hold an "=", so find succeeds here. "key=" gives an empty
  // text, not none, and ReadString then returns that instead of its default.
  return Trim(std::string_view(line).substr(line.find('=') + 1));
}

int IniFile::ReadInteger(const std::string& section, const std::string& key, int def) const {
  const auto text = Read(section, key);
  if (!text) return def;
  return ParseInteger(*text).value_or(def);
}

bool IniFile::ReadBool(const std::string& section, const std::string& key, bool def) const {
  // Any integer but 0 is true. A word such as "true" is no integer and gives the default.
  return ReadInteger(section, key, def ? 1 : 0) != 0;
}

std::string IniFile::ReadString(const std::string& section, const std::string& key, const std::string& def) const {
  return Read(section, key).value_or(def);
}

void IniFile::Write(const std::string& section, const std::string& key, const std::string& value) {
  const std::string line = key + "=" + value;
  int header = FindSection(section);
  if (header < 0) {
    // A blank line sets the new section apart, unless the file is empty or already ends with one.
    if (!lines_.empty() && !lines_.back().empty()) lines_.emplace_back();
    lines_.push_back("[" + section + "]");
    lines_.push_back(line);
    return;
  }
  if (const int at = FindKey(header, key); at >= 0) {
    // The whole line is replaced, so the key takes the caller's spelling and blanks around "=" go.
    lines_[static_cast<std::size_t>(at)] = line;
    return;
  }
  // After the section's last key, ahead of the blank lines before the next.
  std::size_t end = static_cast<std::size_t>(header) + 1;
  while (end < lines_.size() && !SectionName(lines_[end])) ++end;
  while (end > static_cast<std::size_t>(header) + 1 && Trim(lines_[end - 1]).empty()) --end;
  // With "[Options]", "A=1", "" and "[Other]", end runs to 3 and steps back to 2, so the new line
  // follows "A=1" and the blank line stays before "[Other]".
  lines_.insert(lines_.begin() + static_cast<std::ptrdiff_t>(end), line);
}

void IniFile::WriteInteger(const std::string& section, const std::string& key, int value) {
  Write(section, key, std::to_string(value));
}

void IniFile::WriteBool(const std::string& section, const std::string& key, bool value) {
  Write(section, key, value ? "1" : "0");
}

void IniFile::Save() const { WriteFileReplacing(name_, JoinCrLf(lines_)); }

}  // namespace lumbrik
