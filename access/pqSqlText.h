#pragma once
// Lexical helpers for SQL text sent to PostgreSQL: finding the ":name" parameters of a
// statement and splitting a script into statements.
//
// Both must see the text the way the server does, or a ";" or ":" inside a string, a
// quoted identifier, a dollar-quoted body or a comment would be taken for code. The
// scanner knows standard strings ('it''s'), escape strings (E'it\'s'), quoted identifiers
// ("a""b"), dollar quotes ($$...$$, $body$...$body$), line comments (--) and nested block
// comments (/* /* */ */).

#include <cstddef>
#include <string>
#include <vector>

namespace vex {

// A statement whose ":name" parameters were turned into positional ones ($1, $2 ...).
struct TBoundStatement {
  std::string Text;               // the statement with $n in place of each :name
  std::vector<std::string> Names; // Names[n - 1] is the parameter sent as $n
};

// Replaces every ":name" outside literals, identifiers and comments by "$n". A name starts
// with a letter or "_"; "::" casts and ":=" are left alone. Repeated names (compared without
// regard to case) share one number; Names keeps the spelling of the first occurrence.
TBoundStatement BindNamedParams(const std::string &sql);

// The statements of SCRIPT split at ";" outside literals, identifiers and comments, in
// order, trimmed of surrounding white space and without their ";". Pieces holding only
// white space and comments are dropped: there is nothing to execute in them.
std::vector<std::string> SplitSqlScript(const std::string &script);

// Index just past the literal, quoted identifier, dollar-quoted body or comment that starts
// at POS, or POS itself when none starts there. An unterminated one runs to the end.
std::size_t SkipNonCode(const std::string &sql, std::size_t pos);

} // namespace vex
