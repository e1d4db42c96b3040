// LumbSettings: the window's settings file, without Qt. An INI file named
// after the program, section "Options": the window's bounds, the open
// dialog's start folder and the two menu options. Integers are decimal,
// booleans "1" and "0"; a value that is not an integer reads as absent.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace lumbrik {

inline constexpr const char* SettingsSection = "Options";

// The window's left, top, width and height as stored.
struct WindowBounds {
  int Left = 0;
  int Top = 0;
  int Width = -1;
  int Height = -1;
  bool operator==(const WindowBounds&) const = default;
};

struct Settings {
  WindowBounds Bounds;
  std::string OpenDialogPath;  // the open dialog's start folder
  bool Implicit = true;        // check mark of the Implicit item
  bool Overwrite = true;       // check mark of the Overwrite item
};

// Whether stored bounds may be applied on a screen of the given size: a
// positive size, and some part of the window on the screen's side of its
// right and bottom edges and of the origin.
bool BoundsUsable(const WindowBounds& b, int screenWidth, int screenHeight);

// The free area of a screen (without its panels), in desktop coordinates.
struct ScreenArea {
  int Left = 0;
  int Top = 0;
  int Width = 0;
  int Height = 0;
};

// Usable bounds fitted to the screen's free area: a window larger than the
// area shrinks to it, and one that reaches out of it moves in, so that its
// title bar and menu can always be reached.
WindowBounds FitBounds(const WindowBounds& b, const ScreenArea& screen);

// The settings file read at start-up (empty: none, the defaults) and the
// one written at close.
struct SettingsFiles {
  std::string Read;
  std::string Write;
};

// The user's file when it exists, else the program's when it exists; the
// file written is the one read when that may be written, the program's
// when there is neither file and its folder may be written, else the user's.
SettingsFiles ChooseSettingsFiles(const std::string& programIni, const std::string& userIni,
                                  bool programFolderWritable);

// The files for the program: programFile with its extension replaced by
// ".ini" beside it, and the file of that name in configFolder.
SettingsFiles SettingsFilesFor(const std::string& programFile, const std::string& configFolder);

// The user's configuration folder: $XDG_CONFIG_HOME, else $HOME/.config.
std::string UserConfigFolder();

// Reads the settings; a missing file or key gives its default (the start
// folder's default is programFolder, with its trailing "/").
Settings LoadSettings(const std::string& iniFile, const std::string& programFolder);

// Writes the settings into the file, keeping every other section and key it
// holds (or, when it does not exist yet, that readFrom holds). The bounds are written only when given (the window is in
// its normal state); otherwise the stored ones stay. The file is replaced through a temporary file in its folder; a
// failure throws std::runtime_error naming the file and leaves the old file as it was.
void SaveSettings(const std::string& iniFile, const Settings& s, bool writeBounds,
                  const std::string& readFrom = std::string());

// A small INI file: sections of "key=value" lines. Section and key names
// match without regard to ASCII case; lines that are neither are kept.
class IniFile {
 public:
  // Reads the file (or, when it does not exist, readFrom); a missing file
  // gives an empty one.
  explicit IniFile(std::string name, const std::string& readFrom = std::string());

  std::optional<std::string> Read(const std::string& section, const std::string& key) const;
  int ReadInteger(const std::string& section, const std::string& key, int def) const;
  bool ReadBool(const std::string& section, const std::string& key, bool def) const;
  std::string ReadString(const std::string& section, const std::string& key, const std::string& def) const;

  void Write(const std::string& section, const std::string& key, const std::string& value);
  void WriteInteger(const std::string& section, const std::string& key, int value);
  void WriteBool(const std::string& section, const std::string& key, bool value);

  // Writes the file back (CR LF line ends) through a temporary file.
  void Save() const;

  const std::vector<std::string>& Lines() const { return lines_; }

 private:
  // Index of the section's header line, or -1.
  int FindSection(const std::string& section) const;
  // Index of the key's line within the section starting at header, or -1.
  int FindKey(int header, const std::string& key) const;

  std::string name_;
  std::vector<std::string> lines_;
};

}  // namespace lumbrik
