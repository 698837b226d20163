#pragma once
// Text helpers of the PostgreSQL parser, shared by the files of its sections.

#include "schema/vexTextHelpers.h"

#include <string>

namespace vex::pgparsertext {

using vex::LowerAscii;
// After blanks and comments, TEXT begins with WORD (upper case; any case in TEXT) as a
// whole word.
bool StartsWithWord(const std::string &text, const char *word);

} // namespace vex::pgparsertext
