// A generator of C text that the workbench's grammar accepts: declarations,
// struct, union and enum definitions, prototypes and function definitions
// with statements and expressions in a realistic mix, with comments. The
// same size and seed give the same text.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// Whole external declarations until the text holds at least targetBytes.
std::string GenerateCText(std::size_t targetBytes, uint32_t seed);
