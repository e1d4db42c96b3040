// Indent: re-indents Pascal text by the words BEGIN, END, IF and ELSE.
//
// Every test is a substring test on the upper-cased line, so words that only
// contain the letters count too (APPEND holds END, NOTIFY holds IF), and
// leading blanks already there are kept: indenting twice doubles the steps.
#pragma once

#include <string>
#include <string_view>

// Upper case of 'a'..'z' only; every other byte stays.
std::string UpperAscii(std::string_view s);

// The text with every line indented; line breaks are kept as they are.
std::string IndentText(std::string_view text);
