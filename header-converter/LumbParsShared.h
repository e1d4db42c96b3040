// Helpers that the files of the conversion engine share: one file a phase
// (LumbPars.cpp the entry and the file handovers, LumbPass1.cpp,
// LumbPass2.cpp, LumbTypedefs.cpp, LumbImports.cpp, LumbSections.cpp).
#pragma once

#include <string>
#include <string_view>

#include "LumbUtil.h"

namespace lumbrik::detail {

// Width of the opening text's box lines and of the marked comment lines.
inline constexpr int BoxWidth = 76;

// text right-aligned in a field of width characters; never cut.
inline std::string RightAligned(std::string_view text, int width) {
  std::string field;
  if (static_cast<int>(text.size()) < width) field.assign(width - text.size(), ' ');
  field += text;
  return field;
}

inline bool StartsWith(const ShortStr& s, std::string_view prefix) {
  return s.View().substr(0, prefix.size()) == prefix;
}

// Position of the last blank or "*" of s; 0 when it holds neither.
inline int LastBlankOrStar(const ShortStr& s) {
  int p = s.Length();
  while (p >= 1 && s[p] != ' ' && s[p] != '*') --p;
  return p;
}

}  // namespace lumbrik::detail
