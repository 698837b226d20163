#pragma once
// Text helpers of the PostgreSQL parser, shared by the files of its sections.

#include <string>

namespace vex::pgparsertext {

// ASCII letters in lower case; other bytes as they are.
std::string LowerAscii(std::string text);
// After blanks and comments, TEXT begins with WORD (upper case; any case in TEXT) as a
// whole word.
bool StartsWithWord(const std::string &text, const char *word);

} // namespace vex::pgparsertext
