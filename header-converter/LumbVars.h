// LumbVars: the state that every pass of the conversion engine shares.
//
// The passes work on one line buffer, a few positions and a handful of open
// text files instead of passing values around. All of it starts empty, zero
// or false and is not cleared between conversions: each pass assigns what it
// reads before it uses it.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "LumbUtil.h"

namespace lumbrik {

// Extensions of the working files, in the order they come into being.
inline constexpr std::string_view UnitTextExt = ".~PA";  // the unit before the post-pass
inline constexpr std::string_view NamesExt = ".~$$";     // one line per converted routine
inline constexpr std::string_view TempExt = ".$$$";      // pass 1's output, pass 2's input
inline constexpr std::string_view UnitExt = ".PAS";      // the finished unit

// Slots of ParamList are numbered from 1 to ParamSlots; slot 0 is unused.
inline constexpr int ParamSlots = 65;

struct LumbVars {
  ShortStr CurLine;                                  // the line being worked on
  ShortStr SaveText;                                 // a second line buffer (pass 2, post-pass)
  std::array<ShortStr, ParamSlots + 1> ParamList{};  // pieces of one split prototype
  BasicShortStr<3> ParamNumText;                     // number of an unnamed parameter as text

  // The header's folder with its trailing "/" (empty when the file name given
  // has no folder). Not limited to 255 characters, unlike the line strings.
  std::string FilePath;
  ShortStr UnitName;  // the header's base name, upper-cased

  bool InDeclSection = false;
  bool IsUnion = false;

  TextFile HeaderFile;  // NAME.h, read by pass 1
  TextFile NamesFile;   // NAME.~$$
  TextFile TempFile;    // NAME.$$$
  TextFile Output;      // NAME.~PA, later the unit
  TextFile Input;       // NAME.~PA during the post-pass

  std::int32_t Column = 0;   // where continued parameter lines are aligned
  std::int32_t KeyPos = 0;   // position of the keyword last searched for in CurLine
  std::int32_t HashPos = 0;  // position of "#" in CurLine

  // FilePath + UnitName + ext: the name of a working file.
  std::string WorkingFile(std::string_view ext) const;
};

}  // namespace lumbrik
