# The scanner table c.dfa, generated from the C token set at build time and
# left in the build tree, carried by kestrom_tables as the resource "DFA".
set(KS_C_TOKENS ${CMAKE_CURRENT_SOURCE_DIR}/c_tokens.tok)
set(KS_C_DFA ${CMAKE_CURRENT_BINARY_DIR}/c.dfa)
add_custom_command(OUTPUT ${KS_C_DFA}
  COMMAND tablegen lex ${KS_C_TOKENS} ${KS_C_DFA}
  DEPENDS tablegen ${KS_C_TOKENS}
  COMMENT "Generating the scanner table c.dfa"
  VERBATIM)

# The parser table c.llr, generated from the C grammar at build time and left
# in the build tree, carried by kestrom_tables as the resource "LLR".
set(KS_C_GRAMMAR ${CMAKE_CURRENT_SOURCE_DIR}/c_grammar.gram)
set(KS_C_LLR ${CMAKE_CURRENT_BINARY_DIR}/c.llr)
add_custom_command(OUTPUT ${KS_C_LLR}
  COMMAND tablegen grammar ${KS_C_GRAMMAR} ${KS_C_LLR}
  DEPENDS tablegen ${KS_C_GRAMMAR}
  COMMENT "Generating the parser table c.llr"
  VERBATIM)

add_library(kestrom_tables INTERFACE)
ks_embed_resource(kestrom_tables NAME DFA FILE ${KS_C_DFA})
ks_embed_resource(kestrom_tables NAME LLR FILE ${KS_C_LLR})
