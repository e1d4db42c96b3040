// The scanner and parser tables that the build generates from the C token set
// and grammar, loaded once from the embedded "DFA" and "LLR".
#pragma once

#include "KsLexU.h"
#include "KsYaccU.h"

inline const KsLexTable& LexTable() {
  static const KsLexTable table("c.dfa");
  return table;
}

inline const KsYaccTable& YaccTable() {
  static const KsYaccTable table("c.llr");
  return table;
}
