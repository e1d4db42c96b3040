/*
 * Joins working-file names in a std::string, so long folders escape ShortStr's 255-byte cut.
 */
#include "LumbVars.h"

namespace lumbrik {

std::string LumbVars::WorkingFile(std::string_view ext) const {
  std::string name = FilePath;
  name += UnitName.View();
  name += ext;
  return name;
}

}  // namespace lumbrik
